#pragma once

namespace troxa::test
{
/** Delivers every message already posted to the message thread (callAsync, async updates),
    without waiting for more: tests run on the message thread with no loop of their own. */
void deliverPendingMessages();
} // namespace troxa::test
