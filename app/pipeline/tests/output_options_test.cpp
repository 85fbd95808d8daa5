// The option helpers on the window's output controls: list filling, the lock rule, a detail
// row into the lists and bounds, and the frame-size combo.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "pipeline/OutputOptions.hpp"
#include "pipeline_testing.hpp"
#include "shell/UpDown.hpp"

namespace {

using namespace pipeline;
using pipeline_testing::OutputPanel;

// Collects a combo's item texts in order, so a whole list is compared in one expectation.
QStringList ItemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

// Each list is split at semicolons. A size "WxH" is shown as "W x H" and a leading "#" is dropped.
// Text after the last semicolon is not added, and an empty item between two semicolons stays as an
// empty entry.
TEST(FillComboFromList, ItemsEachEndInASemicolon) {
    OutputPanel panel;
    QComboBox* combo = panel.combo(1);
    int changes = 0;
    QObject::connect(combo, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
    struct Case {
        const char* list;
        QStringList items;
    };
    const Case cases[] = {
        {"320x240;640x480;", {"320 x 240", "640 x 480"}},
        {"25fps;#30fps;", {"25fps", "30fps"}},
        {"a;b", {"a"}},
        {"", {}},
        {"X;;", {"X", ""}},
    };
    for (const Case& c : cases) {
        {
            // The blocker keeps the seeding of a stale item and selection out of the count, so
            // only signals from FillComboFromList itself are counted.
            const QSignalBlocker quiet(combo);
            combo->addItem(QStringLiteral("old"));
            combo->setCurrentIndex(0);
        }
        // Each fill replaces the seeded "old" item and leaves nothing selected. None of the fills
        // may fire currentIndexChanged.
        FillComboFromList(c.list, combo);
        EXPECT_EQ(ItemsOf(combo), c.items) << c.list;
        EXPECT_EQ(combo->currentIndex(), -1);
    }
    EXPECT_EQ(changes, 0) << "filling is not a user's choice";
}

// A leading "#" selects the item and disables the combo, and plain text enables it again. On a
// combo that is not editable, text matching no item, empty text included, selects the last item.
TEST(SetComboText, LockRuleAndFallback) {
    OutputPanel panel;
    QComboBox* list = panel.combo(0);
    FillComboFromList("MPEG-1;H.264;VP8;", list);
    SetComboText("#H.264", list);
    EXPECT_EQ(list->currentText(), QStringLiteral("H.264"));
    EXPECT_FALSE(list->isEnabled());
    SetComboText("MPEG-1", list);
    EXPECT_EQ(list->currentText(), QStringLiteral("MPEG-1"));
    EXPECT_TRUE(list->isEnabled());
    SetComboText("Theora", list);  // not in the list: the last item
    EXPECT_EQ(list->currentText(), QStringLiteral("VP8"));
    SetComboText("", list);
    EXPECT_EQ(list->currentText(), QStringLiteral("VP8"));

    // The aspect combo is editable: any text stands.
    QComboBox* aspect = panel.combo(9);
    SetComboText("Original", aspect);
    EXPECT_EQ(aspect->currentText(), QStringLiteral("Original"));
    SetComboText("#4:3", aspect);
    EXPECT_EQ(aspect->currentText(), QStringLiteral("4:3"));
    EXPECT_FALSE(aspect->isEnabled());
    // Blank text is not kept even on the editable combo. "  " gives "16:9", the last of the items
    // the panel seeds there: Smart Fit, 4:3, 16:9.
    SetComboText("  ", aspect);
    EXPECT_EQ(aspect->currentText(), QStringLiteral("16:9"));
}

// A preset's rate or aspect ratio in another form is the item of the same value, lock mark
// kept; a value that no item has, or that an item shows as it stands, stays as it is.
TEST(ItemOfSameValue, AnotherFormOfAnItemsValueIsThatItem) {
    // Rates are compared as fractions through FrameRateFraction. "50/2", "25:1", "25.0" and "25"
    // all equal 25, so they return the "25 fps" item text. A value already written as an item, or
    // one equal to no item, comes back as given.
    OutputPanel panel;
    QComboBox* rates = panel.combo(2);
    FillComboFromList("15 fps;25 fps;29.97 fps;30 fps;", rates);
    const std::pair<const char*, const char*> rateCases[] = {
        {"25", "25 fps"},
        {" 25 fps ", "25 fps"},
        {"25fps", "25 fps"},
        {"50/2", "25 fps"},
        {"25:1", "25 fps"},
        {"25.0", "25 fps"},
        {"#25", "#25 fps"},
        {"2997/100", "29.97 fps"},
        {"29.970", "29.97 fps"},
        {"30000/1001", "30000/1001"},  // 29.97 fps is 2997/100 frames per second
        {"25 fps", "25 fps"},
        {"24", "24"},
        {"fast fps", "fast fps"},
        {"", ""},
    };
    for (const auto& [value, item] : rateCases) {
        EXPECT_EQ(ItemOfSameValue(value, rates, FrameRateFraction), item) << value;
    }
    // Aspect values go through AspectRatioFraction, so "32:18" and "1.7778" reach "16:9", while
    // "1.78" stays as given. "2.35:1" equals no item and "Original" is no number, so both come
    // back unchanged.
    QComboBox* aspects = panel.combo(9);
    const std::pair<const char*, const char*> aspectCases[] = {
        {"16/9", "16:9"}, {" 16 : 9 ", "16:9"}, {"32:18", "16:9"},    {"1.7778", "16:9"},
        {"#4/3", "#4:3"}, {"1.78", "1.78"},     {"2.35:1", "2.35:1"}, {"Original", "Original"},
    };
    for (const auto& [value, item] : aspectCases) {
        EXPECT_EQ(ItemOfSameValue(value, aspects, AspectRatioFraction), item) << value;
    }
}

// The number goes into both the up-down and its text box. Both are enabled unless the text starts
// with "#".
TEST(SetSpinValue, LockRule) {
    OutputPanel panel;
    const OutputControls c = panel.controls();
    SetSpinValue("#1080", c.UpDown_OutputVideoHeight, c.Txt_OutputVideoHeight);
    EXPECT_EQ(c.UpDown_OutputVideoHeight->value(), 1080);
    EXPECT_EQ(c.Txt_OutputVideoHeight->text(), QStringLiteral("1080"));
    EXPECT_FALSE(c.UpDown_OutputVideoHeight->isEnabled());
    EXPECT_FALSE(c.Txt_OutputVideoHeight->isEnabled());
    SetSpinValue("720", c.UpDown_OutputVideoHeight, c.Txt_OutputVideoHeight);
    EXPECT_EQ(c.UpDown_OutputVideoHeight->value(), 720);
    EXPECT_TRUE(c.UpDown_OutputVideoHeight->isEnabled());
    EXPECT_TRUE(c.Txt_OutputVideoHeight->isEnabled());
    // A "#" with no number still disables the box but leaves the up-down at its earlier 720.
    SetSpinValue("#wide", c.UpDown_OutputVideoHeight, c.Txt_OutputVideoHeight);
    EXPECT_EQ(c.UpDown_OutputVideoHeight->value(), 720);
    EXPECT_FALSE(c.Txt_OutputVideoHeight->isEnabled());
    // Blanks around the number are ignored. The panel's 0 to 32767 range is not applied here, so
    // 99999 is stored.
    SetSpinValue(" 99999 ", c.UpDown_OutputVideoHeight, c.Txt_OutputVideoHeight);
    EXPECT_EQ(c.UpDown_OutputVideoHeight->value(), 99999);  // bounds are the handlers' business
}

// A number outside the up-down's range becomes the nearer bound, keeping any "#". A number inside
// the range is returned exactly as given, blanks included. "0", text that is not a number, and
// empty text pass through untouched.
TEST(WithinBounds, APresetNumberOutsideTheBoundsTakesTheNearerOne) {
    OutputPanel panel;
    shell::UpDown& upDown = *panel.controls().UpDown_OutputVideoWidth;
    upDown.setRange(16, 4096);
    const struct {
        const char* value;
        const char* bounded;
    } cases[] = {
        {"99999", "4096"},  {"#99999", "#4096"}, {"1", "16"},  {"#1", "#16"},      {"-3", "16"},
        {" 5000 ", "4096"}, {"4096", "4096"},    {"16", "16"}, {" 640 ", " 640 "}, {"0", "0"},
        {"#0", "#0"},       {"wide", "wide"},    {"", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(WithinBounds(c.value, &upDown), QLatin1String(c.bounded)) << c.value;
    }
    // With a maximum above 32767, 40000 stays and 99999 becomes 50000. A null up-down leaves the
    // text unchanged.
    upDown.setRange(64, 50000);
    EXPECT_EQ(WithinBounds("40000", &upDown), "40000");
    EXPECT_EQ(WithinBounds("99999", &upDown), "50000");
    EXPECT_EQ(WithinBounds("99999", nullptr), "99999");
    // However large, beyond 32 and 64 bits.
    const QString digits400(400, u'9');
    for (const auto& [value, bounded] : {std::pair<QString, QString>{"2147483648", "50000"},
                                         {"#99999999999", "#50000"},
                                         {"999999999999999999999999999999", "50000"},
                                         {digits400, "50000"},
                                         {"-99999999999", "64"}}) {
        EXPECT_EQ(WithinBounds(value, &upDown), bounded) << value.left(32).toStdString();
    }

    // The custom preset keeps a number below the minimum, as a typed one is kept, unless the
    // up-down cannot hold it.
    upDown.setRange(32, 4096);
    // Under MaximumOnly, 24 and "#1" below the minimum of 32 are kept. The huge positive still
    // becomes 4096 and the huge negative becomes 32.
    for (const auto& [value, bounded] : {std::pair{"24", "24"},
                                         {"#1", "#1"},
                                         {"99999", "4096"},
                                         {"99999999999", "4096"},
                                         {"-99999999999", "32"}}) {
        EXPECT_EQ(WithinBounds(value, &upDown, pipeline::PresetBounds::MaximumOnly),
                  QLatin1String(bounded))
            << value;
    }
}

// The list takes ownership of the new item and adds it as a top-level row. Cells follow the column
// order that OutputPanel sets.
void AddRow(QTreeWidget* list, const QStringList& cells) {
    new QTreeWidgetItem(list, cells);
}

// Rows are counted from 1: row 1 is H.264 and AAC, row 2 is H.263 and No Audio. The H.263 row's
// 40000 maximum width and "x" maximum height are the bounds the tests expect to be refused.
class PresetRow : public ::testing::Test {
  protected:
    void SetUp() override {
        AddRow(c.ListView_VideoFormatDetails,
               {"H.264", "Original;Custom;320x240;640x480;", "25 fps;30 fps;", "mp4;", "32", "1920",
                "24", "1080", "64", "20000"});
        AddRow(c.ListView_VideoFormatDetails, {"H.263", "128x96;176x144;", "15 fps;", "3gp;", "128",
                                               "40000", "96", "x", "32", "2000"});
        AddRow(c.ListView_AudioFormatDetails, {"AAC", "44100 Hz;48000 Hz;", "Mono;Stereo;"});
        AddRow(c.ListView_AudioFormatDetails, {"No Audio", "-;", "-;"});
    }

    OutputPanel panel;
    OutputControls c = panel.controls();
};

// Mode 2 with row 1 fills both codec lists from every row's first cell. The other lists and the
// three up-down ranges come from the first video and audio rows, with "320x240" shown as "320 x
// 240".
TEST_F(PresetRow, BothWithCodecListsFillsEveryListAndBound) {
    ApplyPresetRow(c, 2, 1);
    EXPECT_EQ(ItemsOf(panel.combo(0)), (QStringList{"H.264", "H.263"}));
    EXPECT_EQ(ItemsOf(panel.combo(1)),
              (QStringList{"Original", "Custom", "320 x 240", "640 x 480"}));
    EXPECT_EQ(ItemsOf(panel.combo(2)), (QStringList{"25 fps", "30 fps"}));
    EXPECT_EQ(ItemsOf(panel.combo(3)), (QStringList{"mp4"}));
    EXPECT_EQ(ItemsOf(panel.combo(4)), (QStringList{"AAC", "No Audio"}));
    EXPECT_EQ(ItemsOf(panel.combo(5)), (QStringList{"44100 Hz", "48000 Hz"}));
    EXPECT_EQ(ItemsOf(panel.combo(7)), (QStringList{"Mono", "Stereo"}));
    EXPECT_EQ(c.UpDown_OutputVideoWidth->minimum(), 32);
    EXPECT_EQ(c.UpDown_OutputVideoWidth->maximum(), 1920);
    EXPECT_EQ(c.UpDown_OutputVideoHeight->minimum(), 24);
    EXPECT_EQ(c.UpDown_OutputVideoHeight->maximum(), 1080);
    EXPECT_EQ(c.UpDown_OutputVideoBitrate->minimum(), 64);
    EXPECT_EQ(c.UpDown_OutputVideoBitrate->maximum(), 20000);

    // A bound that is not a 16-bit number keeps the previous one.
    ApplyPresetRow(c, 0, 2);
    EXPECT_EQ(c.UpDown_OutputVideoWidth->minimum(), 128);
    EXPECT_EQ(c.UpDown_OutputVideoWidth->maximum(), 1920);
    EXPECT_EQ(c.UpDown_OutputVideoHeight->maximum(), 1080);
    EXPECT_EQ(ItemsOf(panel.combo(2)), (QStringList{"15 fps"}));
    EXPECT_EQ(ItemsOf(panel.combo(0)), (QStringList{"H.264", "H.263"}));
}

TEST_F(PresetRow, ModesAndMissingRows) {
    ApplyPresetRow(c, 2, 1);
    // Mode 1 changes only the audio side. The sample rates become "-" from the No Audio row, while
    // the video rates and width bound stay from row 1.
    ApplyPresetRow(c, 1, 2);  // audio only
    EXPECT_EQ(ItemsOf(panel.combo(5)), (QStringList{"-"}));
    EXPECT_EQ(ItemsOf(panel.combo(2)), (QStringList{"25 fps", "30 fps"}));
    EXPECT_EQ(c.UpDown_OutputVideoWidth->maximum(), 1920);

    // Mode 3, row 9 past the two rows, and row 0 each change nothing, so the lists and bounds keep
    // their earlier values.
    ApplyPresetRow(c, 3, 2);  // no such mode
    ApplyPresetRow(c, 0, 9);  // no such row
    ApplyPresetRow(c, 1, 0);
    EXPECT_EQ(ItemsOf(panel.combo(2)), (QStringList{"25 fps", "30 fps"}));
    EXPECT_EQ(ItemsOf(panel.combo(5)), (QStringList{"-"}));
    EXPECT_EQ(c.UpDown_OutputVideoWidth->minimum(), 32);
}

// Sync sets both up-downs, then lets SyncFrameSizeCombo choose the size item. SizeBoxesShown also
// requires that the two up-downs, the two boxes and the three title labels are shown or hidden
// together.
class FrameSize : public ::testing::Test {
  protected:
    void Sync(int width, int height) {
        c.UpDown_OutputVideoWidth->setValue(width);
        c.UpDown_OutputVideoHeight->setValue(height);
        SyncFrameSizeCombo(c, c.UpDown_OutputVideoWidth, c.UpDown_OutputVideoHeight,
                           panel.combo(1));
    }
    bool SizeBoxesShown() const {
        bool all = true;
        bool any = false;
        for (QWidget* w : {static_cast<QWidget*>(c.UpDown_OutputVideoWidth),
                           static_cast<QWidget*>(c.UpDown_OutputVideoHeight),
                           static_cast<QWidget*>(c.Txt_OutputVideoWidth),
                           static_cast<QWidget*>(c.Txt_OutputVideoHeight),
                           static_cast<QWidget*>(c.lbl_OutputFileTitle[9]),
                           static_cast<QWidget*>(c.lbl_OutputFileTitle[13]),
                           static_cast<QWidget*>(c.lbl_OutputFileTitle[16])}) {
            all = all && !w->isHidden();
            any = any || !w->isHidden();
        }
        EXPECT_EQ(all, any) << "the seven go together";
        return all;
    }

    OutputPanel panel;
    OutputControls c = panel.controls();
};

// When the list has "Original" and "Custom", a matching "W x H" item wins. Another non-zero size
// selects "Custom", and 0 by 0 selects "Original". Without those items, an unmatched size falls to
// index 0. The size controls are shown with the first list and hidden with the second.
TEST_F(FrameSize, MatchCustomOriginalOrFirst) {
    QComboBox* size = panel.combo(1);
    FillComboFromList("Original;Custom;320x240;640x480;", size);
    Sync(640, 480);
    EXPECT_EQ(size->currentText(), QStringLiteral("640 x 480"));
    EXPECT_TRUE(SizeBoxesShown());
    Sync(500, 400);
    EXPECT_EQ(size->currentText(), QStringLiteral("Custom"));
    Sync(0, 0);
    EXPECT_EQ(size->currentText(), QStringLiteral("Original"));

    FillComboFromList("128x96;176x144;", size);
    Sync(500, 400);
    EXPECT_EQ(size->currentIndex(), 0);
    EXPECT_FALSE(SizeBoxesShown());
    Sync(0, 0);  // no "Original" in the list: the first item
    EXPECT_EQ(size->currentIndex(), 0);
    Sync(176, 144);
    EXPECT_EQ(size->currentText(), QStringLiteral("176 x 144"));
}

// With width and height both set with "#", the matching item is selected and the combo is
// disabled. Once the width is set without "#", the combo is enabled again.
TEST_F(FrameSize, ALockedWidthLocksTheSizeChoice) {
    QComboBox* size = panel.combo(1);
    FillComboFromList("720x480;720x576;", size);
    SetSpinValue("#720", c.UpDown_OutputVideoWidth, c.Txt_OutputVideoWidth);
    SetSpinValue("#576", c.UpDown_OutputVideoHeight, c.Txt_OutputVideoHeight);
    SyncFrameSizeCombo(c, c.UpDown_OutputVideoWidth, c.UpDown_OutputVideoHeight, size);
    EXPECT_EQ(size->currentText(), QStringLiteral("720 x 576"));
    EXPECT_FALSE(size->isEnabled());
    SetSpinValue("640", c.UpDown_OutputVideoWidth, c.Txt_OutputVideoWidth);
    SyncFrameSizeCombo(c, c.UpDown_OutputVideoWidth, c.UpDown_OutputVideoHeight, size);
    EXPECT_TRUE(size->isEnabled());
}

// Selections made after a fill are changes the window's handlers see.
TEST_F(FrameSize, SelectionsAreSignalled) {
    QComboBox* size = panel.combo(1);
    FillComboFromList("Original;Custom;320x240;", size);
    int changes = 0;
    QObject::connect(size, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
    // Unlike a fill, this selection fires currentIndexChanged exactly once.
    Sync(320, 240);
    EXPECT_EQ(changes, 1);
}

}  // namespace

namespace {

// The panel's controls are found by the window's object names; a window without them gives
// null pointers, which the routines skip.
TEST(OutputControls, FoundByObjectName) {
    // Each Combo_OutputFile entry must be the panel's combo of the same index, and every label and
    // named widget must be found.
    OutputPanel panel;
    const OutputControls c = panel.controls();
    for (size_t i = 0; i < c.Combo_OutputFile.size(); ++i) {
        EXPECT_EQ(c.Combo_OutputFile[i], panel.combo(static_cast<int>(i)));
    }
    for (QLabel* label : c.lbl_OutputFileTitle) {
        EXPECT_NE(label, nullptr);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{
             c.UpDown_OutputVideoWidth, c.UpDown_OutputVideoHeight, c.UpDown_OutputVideoBitrate,
             c.Txt_OutputVideoWidth, c.Txt_OutputVideoHeight, c.Txt_OutputVideoBitrate,
             c.ListView_Preset, c.ListView_VideoFormatDetails, c.ListView_AudioFormatDetails,
             c.Cmd_OutputPreset, c.Cmb_OutputFormat, c.Txt_OutputPath}) {
        EXPECT_NE(widget, nullptr);
    }
    EXPECT_EQ(c.UpDown_OutputVideoWidth->objectName(), QStringLiteral("UpDown_OutputVideoWidth"));

    QWidget empty;
    const OutputControls none = OutputControls::FromWindow(&empty);
    EXPECT_EQ(none.Combo_OutputFile[0], nullptr);
    // These calls have no expectations after them: passing the empty set and null controls must
    // neither crash nor fail.
    ApplyPresetRow(none, 2, 1);
    SyncFrameSizeCombo(none, nullptr, nullptr, nullptr);
    SetComboText("x", nullptr);
    SetSpinValue("1", nullptr, nullptr);
    FillComboFromList("a;", nullptr);
}

}  // namespace
