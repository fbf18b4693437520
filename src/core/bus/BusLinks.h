#pragma once

#include <array>

#include "core/bus/BoardKind.h"

struct BoardWaits;

// The board kinds that reach an adapter or a LAN gateway: Prologix and AR488 controllers, LAN
// instruments' SCPI sockets and VXI-11 hosts (adapters/ and vxi11/). Their code links Qt Network,
// Qt Serial Port and libtirpc, which bring Kerberos, libproxy, libudev and more, and so lives in a
// library of its own, libquarvel-bus-links.so, installed beside the programs' other private files.
// The kinds here stand in for the library's own in the board table and load it the first time the
// table names one of them: a station whose table names none starts without any of it.
BoardKinds BusLinkKinds(const BoardWaits& waits);

// The names of those kinds, as the library names its own.
inline constexpr std::array<const char*, 5> kBusLinkKindNames{
    "prologix-tcp", "prologix-serial", "ar488-serial", "scpi-socket", "vxi11"};

// The library's file, as the dynamic loader finds it along the programs' run path.
inline constexpr const char* kBusLinksLibrary = "libquarvel-bus-links.so";

// The library's one entry, found by this name: its board kinds, with the waits given.
extern "C" void quarvel_bus_link_kinds(const BoardWaits* waits, BoardKinds* kinds);
