/*
 * Builds the whole widget tree of the main window and stores every control in frmMain's public
 * members. BuildMainForm lays out a fixed-height header above a body: on the left, the preview
 * panel over the effects grid; on the right, a fixed-width column with the output settings tab and
 * the convert bar. Controls get object names, mostly with an index suffix for arrays, and some
 * carry dynamic properties used as look markers. Each widget is created with a parent, so the form
 * owns and deletes them all. Invisible helper controls and four unstarted timers are added last,
 * outside any layout.
 */
#include "MainFormLayout.hpp"

#include "AlignedColumns.hpp"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "mainwindow/EffectTables.hpp"
#include "mainwindow/frmMain.hpp"
#include "shell/PopupControl.hpp"
#include "shell/UpDown.hpp"

namespace mainwindow {

namespace {

// Pixel width of the right-hand column; the output tab and the action bar share it.
constexpr int kOutputPanelWidth = 470;
constexpr int kNumberBoxWidth = 64;

// Returns the same pointer it was given, so creating, naming and assigning a widget fit in one
// expression.
template <class Widget>
Widget* Named(Widget* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// For example, ("mnuMenu", 2) gives "mnuMenu_2"; array members are named this way throughout.
QString Indexed(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

QFrame* Panel(QWidget* parent, const char* name) {
    return Named(new QFrame(parent), QString::fromLatin1(name));
}

// The dynamic property marks the label as a section heading without needing a subclass.
QLabel* SectionTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setProperty("sectionTitle", true);
    return title;
}

// The tip also becomes the button's text, so a button without an icon still shows a caption.
// Callers passing an empty tip get a blank button.
QToolButton* IconButton(QWidget* parent, const QString& name, const QString& tip, int iconSize) {
    auto* button = Named(new QToolButton(parent), name);
    button->setToolTip(tip);
    button->setText(tip);
    button->setIconSize({iconSize, iconSize});
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A number box with its up-down beside it; the up-down shows its value in the box.
QHBoxLayout* NumberBox(QLineEdit* box, shell::UpDown* upDown) {
    box->setFixedWidth(kNumberBoxWidth);
    box->setAlignment(Qt::AlignRight);
    // The buddy is attached before the value is set, so the box starts out showing 0.
    upDown->setBuddy(box);
    upDown->setValue(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(box);
    row->addWidget(upDown);
    return row;
}

// Keeps a widget's place in its layout while it is hidden, so the panel does not jump.
void KeepPlaceWhenHidden(QWidget* widget) {
    // sizePolicy returns a copy, so the changed policy has to be written back.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

// ---- header --------------------------------------------------------------------------

QWidget* BuildHeader(frmMain& f) {
    QFrame* bar = Panel(&f, "HeaderBar");
    // A fixed 60-pixel header; the body below takes all remaining height.
    bar->setFixedHeight(60);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 8, 12, 8);
    row->setSpacing(8);

    auto* title =
        Named(new QLabel(QStringLiteral("Plumrose"), bar), QStringLiteral("lbl_AppTitle"));
    auto* tagline = Named(new QLabel(QStringLiteral("Animated GIF to video and images"), bar),
                          QStringLiteral("lbl_AppTagline"));
    row->addWidget(title);
    row->addSpacing(8);
    row->addWidget(tagline);
    row->addStretch(1);

    f.Cmd_OpenGif =
        Named(new QPushButton(QStringLiteral("Open GIF..."), bar), QStringLiteral("Cmd_OpenGif"));
    f.Cmd_OpenGif->setIconSize({20, 20});
    f.Cmd_OpenGif->setCursor(Qt::PointingHandCursor);
    f.Cmd_OpenGif->setToolTip(QStringLiteral("Open an animated GIF file"));
    row->addWidget(f.Cmd_OpenGif);
    row->addSpacing(10);

    f.Cmd_Recommend[0] = IconButton(bar, QStringLiteral("Cmd_Recommend_0"),
                                    QStringLiteral("Recommend on Twitter"), 20);
    f.Cmd_Recommend[1] = IconButton(bar, QStringLiteral("Cmd_Recommend_1"),
                                    QStringLiteral("Recommend on Facebook"), 20);
    f.Cmd_Menu = IconButton(bar, QStringLiteral("Cmd_Menu"), QStringLiteral("Menu"), 20);
    // The two recommend buttons and the menu button share one 36 by 36 square size.
    for (QToolButton* button : {f.Cmd_Recommend[0], f.Cmd_Recommend[1], f.Cmd_Menu}) {
        button->setFixedSize(36, 36);
        row->addWidget(button);
    }

    f.mnuMenus = Named(new QMenu(&f), QStringLiteral("mnuMenus"));
    // Null entries become separators. Every entry, separators included, is stored in mnuMenu at
    // its own position, so indexes match the menu's order. An initializer list longer than
    // kMenuItemCount fails to compile.
    const char* const items[kMenuItemCount] = {
        "Help", nullptr, "Corvalent Home Page", "Check for Updates...", nullptr, "About..."};
    for (int i = 0; i < kMenuItemCount; ++i) {
        QAction* item = items[i] != nullptr ? f.mnuMenus->addAction(QString::fromLatin1(items[i]))
                                            : f.mnuMenus->addSeparator();
        // Separators are named too, for example "mnuMenu_1".
        f.mnuMenu[i] = Named(item, Indexed("mnuMenu", i));
    }
    return bar;
}

// ---- preview, player and trim ----------------------------------------------------------

QWidget* BuildPlayerRow(frmMain& f, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // Play lies over Stop: while playing, Play hides itself and uncovers Stop.
    auto* buttons = new QGridLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    // Stop is made first and Play second; both sit in cell (0, 0). The raise below puts Play on
    // top.
    f.Cmd_PlayerPanel[1] =
        IconButton(row, QStringLiteral("Cmd_PlayerPanel_1"), QStringLiteral("Stop"), 20);
    f.Cmd_PlayerPanel[0] =
        IconButton(row, QStringLiteral("Cmd_PlayerPanel_0"), QStringLiteral("Play"), 20);
    for (QToolButton* button : f.Cmd_PlayerPanel) {
        button->setFixedSize(34, 34);
        buttons->addWidget(button, 0, 0);
    }
    f.Cmd_PlayerPanel[0]->raise();
    layout->addLayout(buttons);

    f.Scroll_Player = Named(new QSlider(Qt::Horizontal, row), QStringLiteral("Scroll_Player"));
    // An empty range leaves the slider at its single position 0 until a range is set elsewhere.
    f.Scroll_Player->setRange(0, 0);
    layout->addWidget(f.Scroll_Player, 1);

    f.lbl_PlayTime = Named(new QLabel(row), QStringLiteral("lbl_PlayTime"));
    // A minimum width keeps the row from shifting as the time text changes length.
    f.lbl_PlayTime->setMinimumWidth(70);
    f.lbl_PlayTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(f.lbl_PlayTime);
    return row;
}

QWidget* BuildTrimRow(frmMain& f, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    layout->addWidget(SectionTitle(QStringLiteral("Frames"), row));
    f.Cmb_Trim = Named(new QComboBox(row), QStringLiteral("Cmb_Trim"));
    f.Cmb_Trim->setMinimumWidth(100);
    layout->addWidget(f.Cmb_Trim);
    layout->addSpacing(6);

    // Each frame box is paired with its up-down through NumberBox, which sets the buddy and the
    // starting 0.
    f.Txt_BeginFrame = Named(new QLineEdit(row), QStringLiteral("Txt_BeginFrame"));
    f.SpinBegin = Named(new shell::UpDown(row), QStringLiteral("SpinBegin"));
    f.Txt_EndFrame = Named(new QLineEdit(row), QStringLiteral("Txt_EndFrame"));
    f.SpinEnd = Named(new shell::UpDown(row), QStringLiteral("SpinEnd"));
    layout->addWidget(new QLabel(QStringLiteral("From"), row));
    layout->addLayout(NumberBox(f.Txt_BeginFrame, f.SpinBegin));
    layout->addWidget(new QLabel(QStringLiteral("to"), row));
    layout->addLayout(NumberBox(f.Txt_EndFrame, f.SpinEnd));
    layout->addSpacing(6);

    f.lbl_TrimTotal = Named(new QLabel(row), QStringLiteral("lbl_TrimTotal"));
    // The total label takes the row's spare width, keeping the controls before it packed to the
    // left.
    layout->addWidget(f.lbl_TrimTotal, 1);
    return row;
}

QWidget* BuildPreviewPanel(frmMain& f) {
    QFrame* panel = Panel(&f, "PreviewPanel");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(10);

    // The view control's window lives inside the placeholder; the drop hint lies over it
    // while no file is open.
    auto* stage = new QGridLayout;
    // The placeholder is named "ImageView1", the same form name the hosted view carries.
    f.ImageView1Placeholder = Named(new QWidget(panel), QStringLiteral("ImageView1"));
    // WA_StyledBackground lets a style sheet paint the background of a plain QWidget.
    f.ImageView1Placeholder->setAttribute(Qt::WA_StyledBackground);
    f.ImageView1Placeholder->setMinimumSize(320, 200);
    f.ImageView1Placeholder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    f.Pic_DragDrop = Named(new QLabel(panel), QStringLiteral("Pic_DragDrop"));
    f.Pic_DragDrop->setAlignment(Qt::AlignCenter);
    f.Pic_DragDrop->setTextFormat(Qt::RichText);
    f.Pic_DragDrop->setText(QStringLiteral(
        "<div style='font-size:15pt; font-weight:bold; color:#3B2A4F'>Drop an animated GIF "
        "here</div><div style='margin-top:6px'>or click <b>Open GIF...</b> above</div>"));
    // The placeholder and the drop hint share one grid cell, and the raise keeps the hint above
    // the view.
    stage->addWidget(f.ImageView1Placeholder, 0, 0);
    stage->addWidget(f.Pic_DragDrop, 0, 0);
    f.Pic_DragDrop->raise();
    // Stretch 1 gives the stage all of the panel's spare height; the player and trim rows keep
    // their natural height.
    layout->addLayout(stage, 1);

    layout->addWidget(BuildPlayerRow(f, panel));
    layout->addWidget(BuildTrimRow(f, panel));
    return panel;
}

// ---- effects -----------------------------------------------------------------------------

void AddEffectRow(frmMain& f, QGridLayout* grid, QWidget* parent, int index) {
    // Effects fill five rows per column. Index 7 gives row 2 and column 5, so its caption, slider,
    // value and reset button land in grid columns 5 to 8. Column 4 is the gap.
    const int row = index % 5;
    const int column = (index / 5) * 5;  // four cells and a gap per column of effects
    f.ButtonIcon[index] = IconButton(parent, Indexed("ButtonIcon", index), QString(), 20);
    f.ButtonIcon[index]->setToolTip(QString());
    f.ButtonIcon[index]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    f.ButtonIcon[index]->setProperty("effectCaption", true);
    // With no focus and an arrow cursor, the caption button reads as a label rather than a
    // clickable control.
    f.ButtonIcon[index]->setFocusPolicy(Qt::NoFocus);
    f.ButtonIcon[index]->setCursor(Qt::ArrowCursor);
    f.ButtonIcon[index]->setMinimumWidth(112);
    f.Slider_EffectValue[index] =
        Named(new QSlider(Qt::Horizontal, parent), Indexed("Slider_EffectValue", index));
    f.Slider_EffectValue[index]->setMinimumWidth(90);
    // Until a file opens, the label reads what the effects panel shows at the neutral value.
    const EffectDefinition& effect = kEffects[static_cast<size_t>(index)];
    // Passing the default as both value and neutral always takes EffectValueText's neutral branch.
    // The label is a bare number for indexes up to 6 and the above template for later ones.
    const QString neutralText = EffectValueText(index, effect.defaultValue, effect.defaultValue,
                                                QString::fromLatin1(effect.labelAbove),
                                                QString::fromLatin1(effect.labelBelow));
    f.lbl_EffectValue[index] =
        Named(new QLabel(neutralText, parent), Indexed("lbl_EffectValue", index));
    f.lbl_EffectValue[index]->setMinimumWidth(38);
    f.lbl_EffectValue[index]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The reset button keeps its 24-pixel cell while hidden, so the rows do not reflow as it shows
    // and hides.
    f.Cmd_ResetVol[index] = IconButton(parent, Indexed("Cmd_ResetVol", index), QString(), 14);
    f.Cmd_ResetVol[index]->setFixedSize(24, 24);
    KeepPlaceWhenHidden(f.Cmd_ResetVol[index]);

    grid->addWidget(f.ButtonIcon[index], row, column);
    grid->addWidget(f.Slider_EffectValue[index], row, column + 1);
    grid->addWidget(f.lbl_EffectValue[index], row, column + 2);
    grid->addWidget(f.Cmd_ResetVol[index], row, column + 3);
}

QWidget* BuildEffectsPanel(frmMain& f) {
    QFrame* panel = Panel(&f, "EffectsPanel");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->setSpacing(8);

    auto* heading = new QHBoxLayout;
    heading->addWidget(SectionTitle(QStringLiteral("Adjustments and effects"), panel));
    heading->addStretch(1);
    // One caption per effect button; the list has to match kEffectButtonCount.
    const char* const captions[kEffectButtonCount] = {"Reset All", "Invert", "Flip V", "Flip H"};
    for (int i = 0; i < kEffectButtonCount; ++i) {
        f.Cmd_Effects[i] =
            IconButton(panel, Indexed("Cmd_Effects", i), QString::fromLatin1(captions[i]), 18);
        f.Cmd_Effects[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        f.Cmd_Effects[i]->setProperty("effectToggle", true);
        // Reset All (index 0) is a plain click; Invert and the two flips toggle on and off.
        f.Cmd_Effects[i]->setCheckable(i != 0);
        heading->addWidget(f.Cmd_Effects[i]);
    }
    layout->addLayout(heading);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // The number of effect rows follows ButtonIcon's size, and each index also reads kEffects in
    // AddEffectRow.
    for (int i = 0; i < static_cast<int>(f.ButtonIcon.size()); ++i) {
        AddEffectRow(f, grid, panel, i);
    }
    // Column 4 is the gap between the two effect columns. Stretching columns 1 and 6 widens the
    // two slider columns.
    grid->setColumnMinimumWidth(4, 18);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(6, 1);
    layout->addLayout(grid);
    return panel;
}

// ---- output settings ---------------------------------------------------------------------

QLabel* Title(frmMain& f, int index, const char* caption, QWidget* parent) {
    // Title indexes do not follow screen order. For example, 16 is the "x" and 13 is "Height"
    // inside the width row.
    f.lbl_OutputFileTitle[index] = Named(new QLabel(QString::fromLatin1(caption), parent),
                                         Indexed("lbl_OutputFileTitle", index));
    return f.lbl_OutputFileTitle[index];
}

QComboBox* Option(frmMain& f, int index, QWidget* parent) {
    // Combo indexes likewise follow their own scheme; index 9 is the aspect ratio placed on row 3.
    auto* combo = Named(new QComboBox(parent), Indexed("Combo_OutputFile", index));
    // The aspect ratio may hold a ratio that its list lacks, or one the user types; the
    // others are drop-down lists (the pipeline adds the frame size's "Original" and
    // "Custom" as items). A typed ratio is the option's value, never a new item of the list.
    combo->setEditable(index == 9);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Sizing to a minimum of six characters keeps long items from widening the fixed-width column.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(6);
    f.Combo_OutputFile[index] = combo;
    return combo;
}

QGridLayout* FormGrid() {
    // Four columns: label, field, label, field. Only the two field columns stretch.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return grid;
}

QWidget* BuildVideoGroup(frmMain& f, QWidget* page) {
    auto* group =
        Named(new QGroupBox(QStringLiteral("Video"), page), QStringLiteral("GroupBox_Video"));
    QGridLayout* grid = FormGrid();
    group->setLayout(grid);

    grid->addWidget(Title(f, 0, "Video Codec :", group), 0, 0);
    // The codec and frame size lists span columns 1 to 3, covering the second label column too.
    grid->addWidget(Option(f, 0, group), 0, 1, 1, 3);
    grid->addWidget(Title(f, 1, "Frame Size :", group), 1, 0);
    grid->addWidget(Option(f, 1, group), 1, 1, 1, 3);

    f.Txt_OutputVideoWidth = Named(new QLineEdit(group), QStringLiteral("Txt_OutputVideoWidth"));
    f.UpDown_OutputVideoWidth =
        Named(new shell::UpDown(group), QStringLiteral("UpDown_OutputVideoWidth"));
    f.Txt_OutputVideoHeight = Named(new QLineEdit(group), QStringLiteral("Txt_OutputVideoHeight"));
    f.UpDown_OutputVideoHeight =
        Named(new shell::UpDown(group), QStringLiteral("UpDown_OutputVideoHeight"));
    auto* size = new QHBoxLayout;
    size->setSpacing(6);
    size->addLayout(NumberBox(f.Txt_OutputVideoWidth, f.UpDown_OutputVideoWidth));
    size->addWidget(Title(f, 16, "x", group));
    size->addWidget(Title(f, 13, "Height", group));
    size->addLayout(NumberBox(f.Txt_OutputVideoHeight, f.UpDown_OutputVideoHeight));
    size->addStretch(1);
    // Only "Width" sits in the label column. The "x" and "Height" titles travel inside the size
    // row between the two boxes.
    grid->addWidget(Title(f, 9, "Width", group), 2, 0);
    grid->addLayout(size, 2, 1, 1, 3);

    grid->addWidget(Title(f, 3, "Frame Rate :", group), 3, 0);
    grid->addWidget(Option(f, 2, group), 3, 1);
    grid->addWidget(Title(f, 12, "Aspect Ratio :", group), 3, 2);
    grid->addWidget(Option(f, 9, group), 3, 3);

    f.Txt_OutputVideoBitrate =
        Named(new QLineEdit(group), QStringLiteral("Txt_OutputVideoBitrate"));
    f.UpDown_OutputVideoBitrate =
        Named(new shell::UpDown(group), QStringLiteral("UpDown_OutputVideoBitrate"));
    auto* bitrate = NumberBox(f.Txt_OutputVideoBitrate, f.UpDown_OutputVideoBitrate);
    // The stretch keeps the bitrate box at its fixed width on the left of its cell.
    bitrate->addStretch(1);
    grid->addWidget(Title(f, 2, "Bitrate :", group), 4, 0);
    grid->addLayout(bitrate, 4, 1);
    grid->addWidget(Title(f, 4, "File Type :", group), 4, 2);
    grid->addWidget(Option(f, 3, group), 4, 3);
    return group;
}

QWidget* BuildAudioGroup(frmMain& f, QWidget* page) {
    auto* group =
        Named(new QGroupBox(QStringLiteral("Audio"), page), QStringLiteral("GroupBox_Audio"));
    QGridLayout* grid = FormGrid();
    group->setLayout(grid);
    grid->addWidget(Title(f, 5, "Audio Codec :", group), 0, 0);
    grid->addWidget(Option(f, 4, group), 0, 1, 1, 3);
    grid->addWidget(Title(f, 6, "Sample Rate :", group), 1, 0);
    grid->addWidget(Option(f, 5, group), 1, 1);
    grid->addWidget(Title(f, 8, "Channels :", group), 1, 2);
    grid->addWidget(Option(f, 7, group), 1, 3);
    grid->addWidget(Title(f, 7, "Bitrate :", group), 2, 0);
    grid->addWidget(Option(f, 6, group), 2, 1);
    grid->addWidget(Title(f, 11, "Size :", group), 2, 2);
    grid->addWidget(Option(f, 8, group), 2, 3);
    return group;
}

QWidget* BuildFolderGroup(frmMain& f, QWidget* page) {
    auto* group =
        Named(new QGroupBox(QStringLiteral("Save to"), page), QStringLiteral("GroupBox_Folder"));
    auto* row = new QHBoxLayout(group);
    row->setSpacing(6);
    // The path box gets the row's spare width; the browse and open buttons keep their own size.
    f.Txt_OutputPath = Named(new QLineEdit(group), QStringLiteral("Txt_OutputPath"));
    f.Cmd_OutputFolder = Named(new QPushButton(QStringLiteral("Browse..."), group),
                               QStringLiteral("Cmd_OutputFolder"));
    f.Cmd_OpenFolder = IconButton(group, QStringLiteral("Cmd_OpenFolder"),
                                  QStringLiteral("Open the output folder"), 16);
    f.Cmd_OpenFolder->setFixedSize(32, 30);
    row->addWidget(Title(f, 15, "Output Folder :", group));
    row->addWidget(f.Txt_OutputPath, 1);
    row->addWidget(f.Cmd_OutputFolder);
    row->addWidget(f.Cmd_OpenFolder);
    return group;
}

QWidget* BuildOutputPage(frmMain& f, QWidget* parent) {
    auto* page = Named(new QWidget(parent), QStringLiteral("TabPage_OutputFile"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(6);

    QGridLayout* top = FormGrid();
    f.Cmb_OutputFormat = Named(new QComboBox(page), QStringLiteral("Cmb_OutputFormat"));
    f.Cmd_OutputPreset = Named(new QComboBox(page), QStringLiteral("Cmd_OutputPreset"));
    top->addWidget(Title(f, 19, "Format :", page), 0, 0);
    top->addWidget(f.Cmb_OutputFormat, 0, 1);
    top->addWidget(Title(f, 10, "Preset :", page), 1, 0);
    top->addWidget(f.Cmd_OutputPreset, 1, 1);
    top->setColumnStretch(3, 0);  // two columns only: the lists take the whole width
    layout->addLayout(top);

    QWidget* video = BuildVideoGroup(f, page);
    QWidget* audio = BuildAudioGroup(f, page);
    layout->addWidget(video);
    layout->addWidget(audio);
    // The two groups' fields line up: their label columns are equally wide.
    auto* columns = new AlignedColumns(page);
    // Columns 0 and 2 of both group grids are the label columns handed to AlignedColumns.
    for (QWidget* group : {video, audio}) {
        // Both groups were given a FormGrid by setLayout, so this cast yields a grid.
        auto* grid = qobject_cast<QGridLayout*>(group->layout());
        columns->add(grid, 0);
        columns->add(grid, 2);
    }
    layout->addWidget(BuildFolderGroup(f, page));
    layout->addStretch(1);
    return page;
}

QWidget* BuildActionBar(frmMain& f) {
    QFrame* bar = Panel(&f, "ActionBar");
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(12);
    f.ProgressBar = Named(new QProgressBar(bar), QStringLiteral("ProgressBar"));
    // Progress is shown as a percentage from 0 to 100.
    f.ProgressBar->setRange(0, 100);
    f.ProgressBar->setValue(0);
    // The bar keeps its space while hidden, so the convert button stays put.
    KeepPlaceWhenHidden(f.ProgressBar);
    // FormPort::isConverting compares the caption with "Convert Now", so this starting text must
    // stay the same there.
    f.Cmd_Convert =
        Named(new QPushButton(QStringLiteral("Convert Now"), bar), QStringLiteral("Cmd_Convert"));
    f.Cmd_Convert->setIconSize({22, 22});
    f.Cmd_Convert->setCursor(Qt::PointingHandCursor);
    f.Cmd_Convert->setMinimumWidth(170);
    layout->addWidget(f.ProgressBar, 1);
    layout->addWidget(f.Cmd_Convert);
    return bar;
}

QWidget* BuildOutputColumn(frmMain& f) {
    auto* column = new QWidget(&f);
    column->setFixedWidth(kOutputPanelWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    f.TabControl1 = Named(new QTabWidget(column), QStringLiteral("TabControl1"));
    // The output page's parent is the tab widget; addTab then takes it as the tab's page.
    f.TabControl1->addTab(BuildOutputPage(f, f.TabControl1), QStringLiteral("Output File"));
    layout->addWidget(f.TabControl1, 1);
    layout->addWidget(BuildActionBar(f));
    return column;
}

// ---- controls the user never sees -------------------------------------------------------

QTreeWidget* HiddenListView(frmMain& f, const char* name) {
    auto* view = Named(new QTreeWidget(&f), QString::fromLatin1(name));
    // Zero columns, since the list is never shown.
    view->setColumnCount(0);
    view->hide();
    return view;
}

template <class Widget>
Widget* Hidden(frmMain& f, const char* name) {
    // Parented to the form so they are deleted with it. They are hidden at once and placed in no
    // layout.
    auto* widget = Named(new Widget(&f), QString::fromLatin1(name));
    widget->hide();
    return widget;
}

void BuildHiddenControls(frmMain& f) {
    f.ListView_Preset = HiddenListView(f, "ListView_Preset");
    f.ListView_VideoFormatDetails = HiddenListView(f, "ListView_VideoFormatDetails");
    f.ListView_AudioFormatDetails = HiddenListView(f, "ListView_AudioFormatDetails");
    f.PopupControl_Splash = Hidden<shell::PopupControl>(f, "PopupControl_Splash");
    f.PopupControl_Tag = Hidden<shell::PopupControl>(f, "PopupControl_Tag");
    f.TxtCommand_Temp = Hidden<QLineEdit>(f, "TxtCommand_Temp");
    f.TxtCommand_FirstTime = Hidden<QLineEdit>(f, "TxtCommand_FirstTime");
    f.TxtCommand_LoadingTime = Hidden<QLineEdit>(f, "TxtCommand_LoadingTime");
    f.Text1 = Hidden<QLineEdit>(f, "Text1");
    f.List_DragDrop = Hidden<QListWidget>(f, "List_DragDrop");
    f.List_DragTotalFile = Hidden<QListWidget>(f, "List_DragTotalFile");
}

QTimer* Timer(frmMain& f, const char* name, int interval, bool singleShot) {
    auto* timer = Named(new QTimer(&f), QString::fromLatin1(name));
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}

void BuildTimers(frmMain& f) {
    // Intervals are in milliseconds. StartUp and Tags fire once; CheckMoveForm and Player repeat.
    // None is started here.
    f.Timer_StartUp = Timer(f, "Timer_StartUp", 300, true);
    f.Timer_Tags = Timer(f, "Timer_Tags", 200, true);
    f.Timer_CheckMoveForm = Timer(f, "Timer_CheckMoveForm", 50, false);
    f.Timer_Player = Timer(f, "Timer_Player", 10, false);
}

}  // namespace

void BuildMainForm(frmMain& form) {
    form.setObjectName(QStringLiteral("frmMain"));
    form.setAttribute(Qt::WA_StyledBackground);
    // Initial size only; the layouts govern how the parts share it.
    form.resize(1200, 730);

    auto* root = new QVBoxLayout(&form);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(BuildHeader(form));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(14, 14, 14, 14);
    body->setSpacing(14);
    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    left->addWidget(BuildPreviewPanel(form), 1);
    left->addWidget(BuildEffectsPanel(form));
    // The left side takes stretch 1, so all extra width goes to the preview while the output
    // column keeps kOutputPanelWidth.
    body->addLayout(left, 1);
    body->addWidget(BuildOutputColumn(form));
    root->addLayout(body, 1);

    // Built after the layouts, since these controls and timers belong to no layout.
    BuildHiddenControls(form);
    BuildTimers(form);
}

}  // namespace mainwindow
