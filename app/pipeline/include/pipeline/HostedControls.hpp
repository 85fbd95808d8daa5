// The objects of the main window that the pipeline drives, each reached only through
// IDispatch by dispatch identifier. The window sets them once it has created them; the
// pipeline never owns or releases them.
#pragma once

#include "comlite/comlite.h"

class QLabel;

namespace pipeline {

struct HostedControls {
    IDispatch* codec = nullptr;      // the image codec component
    IDispatch* transform = nullptr;  // ImageTransform1
    IDispatch* view = nullptr;       // ImageView1, active in the window
    IDispatch* utility = nullptr;    // ImageUtility1
    IDispatch* encoder = nullptr;    // FFEncoder1
    QLabel* lbl_PlayTime = nullptr;  // shows "frame of count"
};

HostedControls& Hosted();

}  // namespace pipeline
