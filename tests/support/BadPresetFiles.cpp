/*
 * Builds each kind of damaged or unloadable preset file the tests need, and describes a folder so
 * a test can tell whether anything in it changed. Each maker writes its kind at the given path and
 * returns either an empty string or the reason this system could not make it. Most makers start
 * from the one whole preset text and damage it in a different way. The table of kinds is built
 * once and shared by every caller. describeFolder looks at entries without following links, so a
 * dangling link is described rather than read.
 */
#include "support/BadPresetFiles.h"

#include <sys/stat.h>
#include <unistd.h>

namespace troxa::test
{
namespace
{
// A whole preset as the program writes one, for the kinds that damage one.
const char* const wholePreset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                "<TROXAPRESET name=\"Damaged\">\r\n"
                                "  <PARAM id=\"gain\" value=\"7.0\"/>\r\n"
                                "  <PARAM id=\"bend\" value=\"2.5\"/>\r\n"
                                "  <PARAM id=\"instrument\" value=\"4.0\"/>\r\n"
                                "  <PARAM id=\"master\" value=\"3.0\"/>\r\n"
                                "</TROXAPRESET>\r\n";

juce::String written (const juce::File& file, const juce::String& text)
{
    // The two false flags write the text as plain bytes with no Unicode header, and the null
    // line-ending argument leaves the text's CRLF endings as they are.
    return file.replaceWithText (text, false, false, nullptr) ? juce::String() : "could not write " + file.getFullPathName();
}

juce::String corrupt (const juce::File& file)
{
    // A stretch in the middle overwritten, as by a failed disk or a bad copy.
    juce::String text (wholePreset);
    // The bend line starts with exactly this text in wholePreset, so the search finds it.
    const auto middle = text.indexOf ("  <PARAM id=\"bend\"");
    // Thirty characters from the start of the bend line reach the closing quote of its value, so
    // its trailing "/>" and the lines around it survive around the garbage.
    return written (file, text.replaceSection (middle, 30, "#\x7f<<&&>>=\"\" <  \"/"));
}

juce::String cutShort (const juce::File& file)
{
    const juce::String text (wholePreset);
    // The text is ASCII, so half its characters is half its bytes, and the cut falls before the
    // closing root tag.
    return written (file, text.substring (0, text.length() / 2));
}

juce::String empty (const juce::File& file)
{
    // The file is created with zero length.
    return file.create() ? juce::String() : "could not create " + file.getFullPathName();
}

juce::String foreignRoot (const juce::File& file)
{
    // Only the root element's name changes, so the markup stays well formed but has a root that is
    // not the preset's own.
    return written (file, juce::String (wholePreset).replace ("TROXAPRESET", "SYNTHPRESET"));
}

juce::String notText (const juce::File& file)
{
    // The start of a PNG picture, saved under the preset's name.
    const unsigned char bytes[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                    'I',  'H', 'D', 'R', 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00 };
    // The bytes are written exactly as listed, with no text conversion.
    return file.replaceWithData (bytes, sizeof (bytes)) ? juce::String() : "could not write " + file.getFullPathName();
}

juce::String unreadable (const juce::File& file)
{
    // The test cannot be made meaningful under root, so the reason is returned and the test is
    // skipped.
    if (::geteuid() == 0)
        return "runs as root, who reads a file without read permission";
    // A whole, valid preset is written first, so the missing permission is the file's only fault.
    if (const auto why = written (file, wholePreset); why.isNotEmpty())
        return why;
    // Mode 0 removes every permission bit for the owner, the group and others.
    return ::chmod (file.getFullPathName().toRawUTF8(), 0) == 0 ? juce::String() : "could not take away read permission";
}

juce::String linkToNothing (const juce::File& file)
{
    // This sibling is never created.
    const auto missing = file.getSiblingFile ("gone elsewhere.troxapreset");
    // The link is made at the preset's own path and points to the missing sibling, so the preset
    // name resolves to nothing.
    return missing.createSymbolicLink (file, false) ? juce::String() : "could not make a symbolic link";
}
} // namespace

const std::vector<BadPresetFile>& badPresetFiles()
{
    // The kinds are listed in a fixed order, and their short names become parts of the test names.
    static const std::vector<BadPresetFile> kinds {
        { "Corrupt", "markup damaged in the middle", corrupt },
        { "CutShort", "the first half of a preset", cutShort },
        { "Empty", "no bytes at all", empty },
        { "ForeignRoot", "another program's preset", foreignRoot },
        { "NotText", "a picture with the preset extension", notText },
        { "Unreadable", "no read permission", unreadable },
        { "LinkToNothing", "a symbolic link whose target is gone", linkToNothing },
    };
    return kinds;
}

std::string describeFolder (const juce::File& folder)
{
    // Symbolic links are listed as themselves, not followed, and the "*" pattern matches hidden
    // entries too.
    auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    // Sorting makes the description independent of the order in which the file system lists
    // entries.
    entries.sort();

    std::string description;
    for (const auto& entry : entries)
    {
        // The status is zero-initialised, so if lstat fails the line shows mode 0; lstat reports a
        // link's own mode rather than its target's.
        struct stat status {};
        ::lstat (entry.getFullPathName().toRawUTF8(), &status);
        juce::MemoryBlock bytes;
        // A link's bytes stay empty, and its target path appears in the line instead.
        if (! entry.isSymbolicLink())
            entry.loadFileAsData (bytes);
        // Any change to an entry's name, type, permission bits, link target or contents changes
        // its line.
        description += (entry.getFileName() + " mode " + juce::String::toHexString ((int) status.st_mode) + " link "
                        + entry.getNativeLinkedTarget() + " bytes " + bytes.toBase64Encoding() + "\n")
                           .toStdString();
    }
    return description;
}
} // namespace troxa::test
