// All that a program needs in order to play the camera framework.
#pragma once

#include "host/Codec.h"
#include "host/ConfigLoader.h"
#include "host/DeviceRoot.h"
#include "host/HostImage.h"
#include "host/HostMetadata.h"
#include "host/HostStreamBuffer.h"
#include "host/Logging.h"
#include "host/Services.h"
#include "host/TagManager.h"
#include "host/Tracing.h"
#include "platform/Properties.h"
