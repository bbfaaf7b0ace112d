// The whole vocabulary that the framework's libraries share. Code that needs only some of it includes just
// those headers.
//
// The headers declare; every table and switch is defined once, in this library, and built while it loads.
// The loader initialises a library before whatever links against it, so even the static initialisers of
// those programs and libraries find them complete, and the tables are read without locks. The library's own
// static initialisers run in no such order: they may use enumerators, but no table and no switch.
#pragma once

#include "config/AndroidTags.h"
#include "config/AppLists.h"
#include "config/CameraScenarios.h"
#include "config/Cameras.h"
#include "config/DebugProperties.h"
#include "config/GraphNodes.h"
#include "config/Pipelines.h"
#include "config/SceneIds.h"
#include "config/StreamFormats.h"
#include "config/StreamIds.h"
#include "config/TagLists.h"
#include "config/Tonemap.h"
#include "config/UiModes.h"
#include "config/VendorTags.h"
#include "config/ZoomAnimations.h"
