#pragma once

#include <QString>
#include <array>

#include "core/bus/BoardKind.h"

struct BoardWaits;

// The board kinds that reach an adapter or a LAN gateway: Prologix and AR488 controllers, LAN
// instruments' SCPI sockets and VXI-11 hosts (adapters/ and vxi11/). Their code links Qt Network,
// Qt Serial Port and libtirpc, which bring Kerberos, libproxy, libudev and more, and so lives in a
// library of its own, libquarvel-bus-links.so, installed in lib/quarvel-test beside bin/.
// The kinds here stand in for the library's own in the board table and load it the first time the
// table names one of them: a station whose table names none starts without any of it.
BoardKinds BusLinkKinds(const BoardWaits& waits);

// The names of those kinds, as the library names its own.
inline constexpr std::array<const char*, 5> kBusLinkKindNames{
    "prologix-tcp", "prologix-serial", "ar488-serial", "scpi-socket", "vxi11"};

// The library's file name.
inline constexpr const char* kBusLinksLibrary = "libquarvel-bus-links.so";

// Where the library is opened from: for an installed program, lib/quarvel-test beside its bin/; for
// a program run from the build tree, the library built there.
QString BusLinksLibraryPath();

// The library's one entry, found by this name: its board kinds, with the waits given.
extern "C" void quarvel_bus_link_kinds(const BoardWaits* waits, BoardKinds* kinds);
