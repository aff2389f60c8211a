#pragma once
// Everything the backend keeps, in memory, shared by both listening ports. One GUI-less thread owns it.

#include "state/accounts.h"
#include "state/device_apps.h"
#include "state/device_screens.h"
#include "state/faults.h"
#include "state/fleet.h"
#include "state/pkg_shelves.h"
#include "state/profiles.h"
#include "state/request_log.h"
#include "state/sessions.h"
#include "state/shop.h"
#include "state/sms_codes.h"
#include "state/streams.h"
#include "state/support_desk.h"
#include "state/update_host.h"
#include "thumbs/thumb_state.h"

namespace kvsim {

struct SimState {
    AccountBook accounts;
    SessionStore sessions;
    Fleet fleet;
    DeviceScreens screens;
    DeviceApps apps;
    PkgShelves shelves;
    StreamRegistry streams;
    RequestLog requests;
    FaultPlan faults;
    SupportDesk desk;
    HeldReplies held;
    Shop shop;
    SmsCodes sms;
    ProfileBook profiles;
    UpdateHost updates;
    ThumbGatewayState thumbs;
    quint16 adminPort = 0;
    quint16 userPort = 0;  // the media sockets live on the user backend's port
};

}  // namespace kvsim
