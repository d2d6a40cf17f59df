// The user-interface toolkit in one include.
#pragma once

#include "CBaseObject.h"
#include "CBitmap.h"
#include "CControl.h"
#include "CDrawContext.h"
#include "CFileSelector.h"
#include "CFrame.h"
#include "CKnob.h"
#include "CMovieBitmap.h"
#include "COptionMenu.h"
#include "CParamDisplay.h"
#include "CSlider.h"
#include "CVSTGUITimer.h"
#include "CView.h"
#include "GUITypes.h"
#include "IPlatform.h"
#include "UTF8Text.h"

#ifndef QV_GUI_NO_USING_NAMESPACE
using namespace VSTGUI;
#endif
