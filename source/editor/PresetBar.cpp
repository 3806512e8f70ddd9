/*
 * Draws the preset strip and handles its clicks: a previous arrow on the left, a centred preset
 * name with a menu marker, then a next arrow and a SAVE badge on the right. Every zone is sized in
 * multiples of the bar's height, measured from the right edge. mouseUp maps the zone under the
 * pointer to a preset step, the menu, or the save flow. All menus, name prompts and alerts go
 * through the replaceable Dialogs functions, filled in by defaultDialogs. They finish
 * asynchronously, so their callbacks hold SafePointers and do nothing if the bar is gone by then.
 * Notices of a changed preset from the manager only post a repaint, and the destructor removes
 * that hook.
 */
#include "editor/PresetBar.h"

#include "editor/PresetNameDialog.h"
#include "engine/presets/FactoryPresets.h"
#include "ui/FallbackLookAndFeel.h"
#include "ui/FallbackTypeface.h"
#include "ui/Look.h"

namespace
{
using troxa::ui::Palette;

// u = height / 40 scales every design size below.
constexpr float barDesignHeight = 40.0f;

// Zone edges as multiples of the bar's height, measured from the right edge.
constexpr float nextLeft = 2.2f, nextRight = 1.2f, saveLeft = 1.1f;

// The ticket panel ends at w - 1.2 h, so it runs behind the next arrow but not behind the save
// badge.
constexpr float ticketScale = 0.5f;
// Arrow sizes are multiples of s = 0.22 of the bar height.
constexpr float arrowSize = 0.22f, arrowBack = 0.7f, arrowTip = 0.8f, arrowStroke = 1.6f;
constexpr float arrowHoverBrighten = 0.2f;

constexpr juce::uint8 captionAlpha = 0x99;
constexpr float captionHeight = 10.0f, captionKerning = 0.12f;
constexpr float nameHeight = 17.0f, nameKerning = 0.03f;

constexpr juce::uint8 badgeShadowAlpha = 0x4c;
constexpr float badgeInset = 2.0f, badgeShadowX = 1.5f, badgeShadowY = 2.5f, badgeOutline = 2.0f;
constexpr float badgeHoverBrighten = 0.3f;
constexpr float saveTextHeight = 10.5f, saveTextKerning = 0.02f;

// The menu marker after the name, drawn as a path (the title face has no such glyph):
// a downward triangle the size of a small glyph at the font's height.
constexpr float markerWidth = 0.5f, markerHalfWidth = 0.22f, markerTop = -0.12f, markerBottom = 0.16f;
const juce::String nameGap ("  ");

// After a user preset the menu cannot load, so that a person sees it before choosing it.
const juce::String unreadableNote ("  (cannot be read)");

// An alert in the look that draws preset names in any script; done gets true for the first button.
void showAlert (juce::Component& owner, juce::MessageBoxIconType icon, const juce::String& title,
                const juce::String& message, const juce::StringArray& buttons, std::function<void (bool)> done)
{
    auto* window = new juce::AlertWindow (title, message, icon, &owner);
    window->setLookAndFeel (&troxa::ui::FallbackLookAndFeel::shared());
    // The first button returns 1 and answers Return; every other button returns 0 and answers
    // Escape, so done gets true only for the first.
    for (int i = 0; i < buttons.size(); ++i)
        window->addButton (buttons[i], i == 0 ? 1 : 0,
                           juce::KeyPress (i == 0 ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
    // done may be empty, since the reports pass {}.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([done] (int result) {
                                 if (done)
                                     done (result != 0);
                             }),
                             true);
}
} // namespace

TroxaAudioProcessorEditor::PresetBar::PresetBar (TroxaAudioProcessor& p) : dialogs (defaultDialogs()), processor (p)
{
    processor.presetManager.onPresetChanged = [this] { handlePresetChanged(); };
}

TroxaAudioProcessorEditor::PresetBar::~PresetBar()
{
    // Clears the hook so the manager cannot call into a destroyed bar.
    processor.presetManager.onPresetChanged = nullptr;
}

// The tests run in order, so where zones overlap on a narrow bar, the earlier one wins.
int TroxaAudioProcessorEditor::PresetBar::zoneAt (juce::Point<float> p) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (p.y < 0.0f || p.y >= h)
        return noZone;
    if (p.x >= 0.0f && p.x < h)
        return previousZone;
    if (p.x >= w - nextLeft * h && p.x < w - nextRight * h)
        return nextZone;
    if (p.x >= w - saveLeft * h && p.x < w)
        return saveZone;
    if (p.x >= h && p.x < w - nextLeft * h)
        return nameZone;
    return noZone;
}

void TroxaAudioProcessorEditor::PresetBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight(), u = h / barDesignHeight;

    // The width is clamped at 0 for bars too narrow for the panel.
    troxa::ui::drawTicketPanel (g, { 0.0f, 0.0f, juce::jmax (0.0f, w - nextRight * h), h }, ticketScale * u);
    drawArrowButton (g, { 0.0f, 0.0f, h, h }, true, hoverZone == previousZone);
    drawArrowButton (g, { w - nextLeft * h, 0.0f, h, h }, false, hoverZone == nextZone);

    g.setColour (Palette::darkTeal.withAlpha (captionAlpha));
    g.setFont (troxa::ui::titleFont (captionHeight * u, captionKerning));
    // The caption spans from h to w - 2.2 h, the same span as the name zone, in the top third.
    g.drawText ("PRESET", juce::Rectangle<float> (h, 0.06f * h, w - 3.2f * h, 0.36f * h), juce::Justification::centred, true);

    drawName (g, { h, 0.3f * h, w - 3.2f * h, 0.7f * h });

    // The badge sits 2 u inside the save zone on every side, with sizes clamped at 0.
    const juce::Rectangle<float> badge (w - saveLeft * h + badgeInset * u, badgeInset * u,
                                        juce::jmax (0.0f, saveLeft * h - 2.0f * badgeInset * u),
                                        juce::jmax (0.0f, h - 2.0f * badgeInset * u));
    g.setColour (troxa::ui::black.withAlpha (badgeShadowAlpha));
    g.fillEllipse (badge.translated (badgeShadowX * u, badgeShadowY * u));
    g.setColour (hoverZone == saveZone ? Palette::gold.brighter (badgeHoverBrighten) : Palette::gold);
    g.fillEllipse (badge);
    g.setColour (Palette::backdrop);
    g.drawEllipse (badge, badgeOutline * u);
    g.setFont (troxa::ui::titleFont (saveTextHeight * u, saveTextKerning));
    g.drawText ("SAVE", badge, juce::Justification::centred, true);
}

void TroxaAudioProcessorEditor::PresetBar::drawName (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // A name may be in any script: letters the title face lacks come from a system face.
    const auto font = troxa::ui::FallbackTypeface::withFallback (
        troxa::ui::titleFont (nameHeight * (float) getHeight() / barDesignHeight, nameKerning));
    const auto text = processor.presetManager.currentPresetName + nameGap;
    const auto marker = markerWidth * font.getHeight();
    // The text is capped so that text and marker fit together; drawText's last argument puts
    // ellipses on a name that is too long.
    const auto textWidth = juce::jmin (font.getStringWidthFloat (text), juce::jmax (0.0f, area.getWidth() - marker));
    // Text and marker are centred as one group: with centre 176, text 100 and marker 8.5, left is
    // 121.75.
    const auto left = area.getCentreX() - (textWidth + marker) / 2.0f;

    g.setColour (hoverZone == nameZone ? Palette::red : Palette::darkTeal);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (left, area.getY(), textWidth, area.getHeight()),
                juce::Justification::centredLeft, true);

    // The marker starts right after the text, which already ends in nameGap's two spaces.
    const auto x = left + textWidth, y = area.getCentreY(), fh = font.getHeight();
    juce::Path triangle;
    // The triangle's top edge lies 0.12 fh above the centre line from 0.03 fh to 0.47 fh, and its
    // tip lies 0.16 fh below, at 0.25 fh.
    triangle.addTriangle (x + (markerWidth / 2.0f - markerHalfWidth) * fh, y + markerTop * fh,
                          x + (markerWidth / 2.0f + markerHalfWidth) * fh, y + markerTop * fh,
                          x + markerWidth / 2.0f * fh, y + markerBottom * fh);
    g.fillPath (triangle);
}

void TroxaAudioProcessorEditor::PresetBar::drawArrowButton (juce::Graphics& g, juce::Rectangle<float> box,
                                                            bool pointsLeft, bool hovered) const
{
    const auto c = box.getCentre();
    const auto s = arrowSize * (float) getHeight();
    const auto direction = pointsLeft ? -1.0f : 1.0f;
    juce::Path arrow;
    // The back edge sits 0.7 s behind the centre and the tip 0.8 s ahead; direction flips both for
    // the left arrow.
    arrow.addTriangle (c.x - direction * arrowBack * s, c.y - s, c.x - direction * arrowBack * s, c.y + s,
                       c.x + direction * arrowTip * s, c.y);
    g.setColour (hovered ? Palette::red.brighter (arrowHoverBrighten) : Palette::red);
    g.fillPath (arrow);
    g.setColour (Palette::backdrop);
    g.strokePath (arrow, juce::PathStrokeType (arrowStroke * (float) getHeight() / barDesignHeight));
}

void TroxaAudioProcessorEditor::PresetBar::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = zoneAt (e.position);
    // The bar repaints only when the hovered zone changes, though the cursor is set on every move.
    if (zone != hoverZone)
    {
        hoverZone = zone;
        repaint();
    }
    setMouseCursor (zone == noZone ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
}

void TroxaAudioProcessorEditor::PresetBar::mouseExit (const juce::MouseEvent&)
{
    hoverZone = noZone;
    repaint();
}

void TroxaAudioProcessorEditor::PresetBar::mouseUp (const juce::MouseEvent& e)
{
    // The action is taken on release, and the zone under the pointer at release decides it.
    switch (zoneAt (e.position))
    {
        // The bar also repaints at once, without waiting for the manager's hook.
        case previousZone: processor.presetManager.step (-1); repaint(); break;
        case nextZone: processor.presetManager.step (1); repaint(); break;
        case saveZone: askSave(); break;
        case nameZone: showMenu(); break;
        default: break;
    }
}

// Factory items get IDs i + 1 and user files firstUserPresetId + i. The files are handed back so a
// result maps to the same list the menu showed.
juce::PopupMenu TroxaAudioProcessorEditor::PresetBar::buildMenu (juce::Array<juce::File>& userFiles) const
{
    const auto& current = processor.presetManager.currentPresetName;
    juce::PopupMenu menu;
    menu.addSectionHeader ("CIRCUS PRESETS");
    const auto& factory = troxa::getFactoryPresets();
    for (size_t i = 0; i < factory.size(); ++i)
    {
        const juce::String name (factory[i].name);
        menu.addItem ((int) i + 1, name, true, name == current);
    }

    userFiles = troxa::PresetManager::getUserPresetFiles();
    menu.addSectionHeader ("YOUR PRESETS");
    if (userFiles.isEmpty())
        menu.addItem (noUserPresetsId, "(none yet - press SAVE)", false, false);
    for (int i = 0; i < userFiles.size(); ++i)
    {
        const auto& file = userFiles.getReference (i);
        const auto name = file.getFileNameWithoutExtension();
        const auto loadable = troxa::PresetManager::isLoadable (file);
        // Unreadable files stay enabled, so choosing one reports the problem; only a loadable file
        // can carry the tick.
        menu.addItem (firstUserPresetId + i, loadable ? name : name + unreadableNote, true, loadable && name == current);
    }

    menu.addSeparator();
    menu.addItem (saveAsId, "Save as...");
    menu.addItem (openFolderId, "Open the preset folder");
    return menu;
}

void TroxaAudioProcessorEditor::PresetBar::showMenu()
{
    juce::Array<juce::File> userFiles;
    auto menu = buildMenu (userFiles);
    menu.setLookAndFeel (&troxa::ui::FallbackLookAndFeel::shared());
    // The menu can outlive the bar (closing the window dismisses it and still calls back).
    dialogs.showMenu (menu, *this, [bar = juce::Component::SafePointer<PresetBar> (this), userFiles] (int result) {
        if (bar != nullptr)
            bar->onMenuResult (result, userFiles);
    });
}

void TroxaAudioProcessorEditor::PresetBar::onMenuResult (int result, const juce::Array<juce::File>& userFiles)
{
    auto& presets = processor.presetManager;
    // The ranges rely on factory IDs lying below firstUserPresetId and user IDs below saveAsId.
    if (result >= 1 && result < firstUserPresetId)
        presets.loadFactoryPreset (result - 1);
    else if (result >= firstUserPresetId && result < saveAsId)
    {
        const auto index = result - firstUserPresetId;
        // The failure alert is shown only for an index inside the list.
        if (! presets.loadPresetFile (userFiles[index]) && juce::isPositiveAndBelow (index, userFiles.size()))
            dialogs.reportUnreadable (*this, userFiles.getReference (index));
    }
    else if (result == saveAsId)
        askSave();
    else if (result == openFolderId)
    {
        const auto folder = troxa::PresetManager::getPresetFolder();
        // The folder is created first, so it opens even before anything has been saved.
        folder.createDirectory();
        dialogs.openFolder (folder);
    }
    // This also repaints on 0, the result of a dismissed menu.
    repaint();
}

void TroxaAudioProcessorEditor::PresetBar::askSave()
{
    // The prompt starts with the current preset's name.
    dialogs.askForName (*this, processor.presetManager.currentPresetName,
                        [bar = juce::Component::SafePointer<PresetBar> (this)] (int result, const juce::String& name) {
                            if (bar != nullptr)
                                bar->onSaveDialogResult (result, name);
                        });
}

void TroxaAudioProcessorEditor::PresetBar::onSaveDialogResult (int result, const juce::String& name)
{
    // Only a result of 1 goes on to save; any other result just repaints.
    if (result == 1)
    {
        // Saving over a preset of the same name asks first.
        if (troxa::PresetManager::presetFileFor (name).existsAsFile())
            dialogs.confirmReplace (*this, troxa::PresetManager::presetNameFor (name),
                                    [bar = juce::Component::SafePointer<PresetBar> (this), name] (bool replace) {
                // replace is true only for the first button, "Replace".
                if (bar != nullptr && replace)
                    bar->saveAs (name);
            });
        else
            saveAs (name);
    }
    repaint();
}

void TroxaAudioProcessorEditor::PresetBar::saveAs (const juce::String& name)
{
    // A failed save keeps the old name: the bar never shows a preset that was not written.
    if (! processor.presetManager.savePreset (name))
        dialogs.reportSaveFailure (*this, troxa::PresetManager::presetNameFor (name));
    repaint();
}

void TroxaAudioProcessorEditor::PresetBar::handlePresetChanged()
{
    // May come from any thread that loaded a preset: only post the repaint.
    juce::MessageManager::callAsync ([bar = juce::Component::SafePointer<PresetBar> (this)] { repaintIfAlive (bar); });
}

void TroxaAudioProcessorEditor::PresetBar::repaintIfAlive (juce::Component::SafePointer<PresetBar> bar)
{
    if (bar != nullptr)
        bar->repaint();
}

TroxaAudioProcessorEditor::PresetBar::Dialogs TroxaAudioProcessorEditor::PresetBar::defaultDialogs()
{
    Dialogs d;
    d.showMenu = [] (const juce::PopupMenu& menu, juce::Component& owner, std::function<void (int)> done) {
        // A copy of the menu is shown, anchored to the owner component.
        juce::PopupMenu (menu).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&owner), std::move (done));
    };
    d.askForName = [] (juce::Component& owner, const juce::String& initialName,
                       std::function<void (int, const juce::String&)> done) {
        auto* dialog = new PresetNameDialog (owner, initialName);
        dialog->enterModalState (true, juce::ModalCallbackFunction::create ([dialog, done] (int result) {
                                     done (result, dialog->getTypedName());
                                 }),
                                 true);
    };
    d.confirmReplace = [] (juce::Component& owner, const juce::String& name, std::function<void (bool)> done) {
        showAlert (owner, juce::MessageBoxIconType::QuestionIcon, "Replace?",
                   "A preset named \"" + name + "\" exists already. Replace it?", { "Replace", "Cancel" }, std::move (done));
    };
    d.reportSaveFailure = [] (juce::Component& owner, const juce::String& name) {
        showAlert (owner, juce::MessageBoxIconType::WarningIcon, "SAVE PRESET",
                   "The preset \"" + name + "\" could not be saved.", { "OK" }, {});
    };
    d.reportUnreadable = [] (juce::Component& owner, const juce::File& file) {
        showAlert (owner, juce::MessageBoxIconType::WarningIcon, "LOAD PRESET",
                   "The preset file \"" + file.getFileName() + "\" could not be read: it is damaged or it is not "
                   "a TROXA preset. Nothing was changed.",
                   { "OK" }, {});
    };
    // startAsProcess opens the folder with the system's default handler.
    d.openFolder = [] (const juce::File& folder) { folder.startAsProcess(); };
    return d;
}
