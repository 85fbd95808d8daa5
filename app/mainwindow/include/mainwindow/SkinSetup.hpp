// The main window's skin and the set-up of its controls, run once by the window's load:
// the style sheet, the icon set and the buttons' icons, the effect sliders and tables, the
// fixed lists and the list views' columns. Each routine stops at its first error and
// returns false; what it set up before stays as it is.
#pragma once

#include <array>

namespace mainwindow {

class frmMain;

// Ids of the program's icons in the shared icon set (shell::SharedIcons()).
enum IconId : int {
    kIconBrowse = 1,
    kIconBrowseSmall = 2,
    kIconConvert = 3,
    kIconWarning = 5,
    kIconStop = 6,
    kIconRecommendTwitter = 8,
    kIconRecommendFacebook = 9,
    kIconUpdate = 10,
    kIconCompleted = 13,
    kIconMenu = 14,
    kIconPlayerPlay = 16,
    kIconPlayerStop = 17,
    kIconBlue = 20,
    kIconBlur = 21,
    kIconBrightness = 22,
    kIconContrast = 23,
    kIconGreen = 24,
    kIconHue = 25,
    kIconInvert = 26,
    kIconRed = 27,
    kIconSaturation = 28,
    kIconSharpen = 29,
    kIconResetSlider = 30,
    kIconResetAll = 31,
    kIconFlipH = 32,
    kIconFlipV = 33,
    kIconOrangeCheck = 34,
    kIconMsgCritical = 35,
    kIconMsgExclamation = 36,
    kIconMsgInformation = 37,
    kIconMsgQuestion = 38,
    kIconMsgPlay = 39,
    kIconMsgRecord = 40,
    kIconMsgErrPlayer = 41,
    kIconMsgErrRecorder = 42,
};

struct IconFile {
    int id;
    const char* fileName;  // in the Skin folder
};

// Every icon of the program, in the order it is loaded.
inline constexpr std::array<IconFile, 35> kIconTable{{
    {kIconPlayerPlay, "img_player_play.png"},
    {kIconPlayerStop, "img_player_stop.png"},
    {kIconConvert, "img_convert.png"},
    {kIconBrowse, "img_browse.png"},
    {kIconBrowseSmall, "img_browse_small.png"},
    {kIconStop, "img_stop.png"},
    {kIconBrightness, "img_brightness.png"},
    {kIconContrast, "img_contrast.png"},
    {kIconSaturation, "img_saturation.png"},
    {kIconHue, "img_hue.png"},
    {kIconRed, "img_red.png"},
    {kIconGreen, "img_green.png"},
    {kIconBlue, "img_blue.png"},
    {kIconBlur, "img_blur.png"},
    {kIconSharpen, "img_sharpen.png"},
    {kIconWarning, "img_warning.png"},
    {kIconCompleted, "img_completed.png"},
    {kIconUpdate, "img_update.png"},
    {kIconRecommendTwitter, "img_tw.png"},
    {kIconRecommendFacebook, "img_fb.png"},
    {kIconMenu, "img_menu.png"},
    {kIconResetSlider, "img_reset_slider.png"},
    {kIconResetAll, "img_resetall.png"},
    {kIconFlipH, "img_fliph.png"},
    {kIconFlipV, "img_flipv.png"},
    {kIconInvert, "img_invert.png"},
    {kIconOrangeCheck, "img_orange_check.png"},
    {kIconMsgCritical, "img_msg_critical.png"},
    {kIconMsgExclamation, "img_msg_exclamation.png"},
    {kIconMsgInformation, "img_msg_information.png"},
    {kIconMsgQuestion, "img_msg_question.png"},
    {kIconMsgPlay, "img_msg_play.png"},
    {kIconMsgRecord, "img_msg_record.png"},
    {kIconMsgErrPlayer, "img_msg_err_player.png"},
    {kIconMsgErrRecorder, "img_msg_err_recorder.png"},
}};

// Reads the skin's style sheet from the Skin folder and gives it to the form and, with it,
// to every other window of the program (shell::ApplySkinStyle).
bool ApplySkin(frmMain& form);
// Loads the icon table into the shared icon set, gives the buttons their icons, fills the
// effect tables and SupportedExtensions, sets the effect captions and slider ranges and
// the reset buttons.
bool SetupMainControls(frmMain& form);
// Fills the fixed lists (output formats, bit depths, aspect ratios, trim modes), the list
// views' columns and the tab control's font.
bool SetupFormatLists(frmMain& form);

}  // namespace mainwindow
