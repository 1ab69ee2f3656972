// The keys of the desktop: hotkey table, focused-window shortcuts, volume
// steps, and the mini window's progress text.
#include "desktop/desktop_actions.h"
#include "desktop/mini_texts.h"

#include <Qt>

#include <gtest/gtest.h>

#include <set>

namespace {
using A = TDesktopAction;

TEST(DesktopKeys, HotkeysAreRegisteredInTableOrderWithTheirActions) {
    const auto keys = GlobalHotkeys();
    // The count is asserted before any indexing, so keys[c.row] up to row 15 cannot run past the
    // end; ASSERT_EQ stops the test here if the table has a different size.
    ASSERT_EQ(keys.size(), 16u);
    const struct {
        size_t row;
        const char* text;
        A action;
        bool ctrlAlt;
    } cases[] = {
        {0, "CTRL+ALT+INS", A::Play, true},
        {3, "CTRL+ALT+HAUT", A::VolumeUp, true},
        {6, "CTRL+ALT+DROITE", A::Next, true},
        {7, "CTRL+ALT+L", A::AddFile, true},
        {9, "Volume Mute", A::Mute, false},
        {12, "Next Track", A::Next, false},
        {15, "Play/Pause Media", A::PlayPause, false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(keys[c.row].text, c.text);
        // Streaming c.text after each check names the failing row, because several rows share an
        // action, such as Next at rows 6 and 12.
        EXPECT_EQ(keys[c.row].action, c.action) << c.text;
        EXPECT_EQ(keys[c.row].ctrlAlt, c.ctrlAlt) << c.text;
    }
    // Uniqueness is keyed on the pair (keysym, ctrlAlt), so one keysym may appear once with
    // Ctrl+Alt and once bare; only an identical pair counts as a duplicate and makes the set
    // smaller than 16.
    std::set<std::pair<uint32_t, bool>> distinct;
    for (const THotkey& k : keys)
        distinct.insert({k.keysym, k.ctrlAlt});
    EXPECT_EQ(distinct.size(), keys.size()) << "two rows grab the same key";
}

// ShortcutAction maps Qt key codes to the focused window's actions; a letter outside the table
// such as Q, and a non-letter key such as Right, must give nullopt rather than an action.
TEST(DesktopKeys, CtrlAltLettersOfTheFocusedWindow) {
    const struct {
        int key;
        std::optional<A> action;
    } cases[] = {
        {Qt::Key_R, A::Record},
        {Qt::Key_A, A::TogglePlaylist},
        {Qt::Key_S, A::ToggleEqualizer},
        {Qt::Key_D, A::ToggleVisualizer},
        {Qt::Key_F, A::ToggleLibrary},
        {Qt::Key_Z, A::Previous},
        {Qt::Key_X, A::Play},
        {Qt::Key_C, A::Pause},
        {Qt::Key_V, A::Stop},
        {Qt::Key_B, A::Next},
        {Qt::Key_Q, std::nullopt},
        {Qt::Key_Right, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutAction(c.key), c.action) << c.key;
}

// The cases trace the clamping: 98 up gives 100 rather than 103, so the result is capped at 100;
// 50 up gives 55, a step of 5; 3 down gives 0, not -2; an action that is not a volume action
// returns the volume unchanged.
TEST(DesktopKeys, VolumeStepsStayWithinTheSlider) {
    EXPECT_EQ(SteppedVolume(98, A::VolumeUp), 100);
    EXPECT_EQ(SteppedVolume(50, A::VolumeUp), 55);
    EXPECT_EQ(SteppedVolume(3, A::VolumeDown), 0);
    EXPECT_EQ(SteppedVolume(40, A::Next), 40);
}

// The paragraph tag is stripped whatever its case or alignment, and the inner text is kept
// exactly, including a leading "- " and the run of spaces before "of".
TEST(DesktopKeys, MiniProgressShowsTheMainTimeTextWithoutItsParagraph) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p align=\"right\">00:01:02 of 00:03:00</p>", "00:01:02 of 00:03:00"},
        {"<P ALIGN=\"RIGHT\">- 00:00:10 of 00:00:20</P>", "- 00:00:10 of 00:00:20"},
        {"<p align=\"right\">               of 00:03:00</p>", "               of 00:03:00"},
        {"<p align=\"center\">00:00:00 of 00:00:00</p>", "00:00:00 of 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MiniProgressText(QString::fromUtf8(c.html)), QString::fromUtf8(c.text));
}

} // namespace
