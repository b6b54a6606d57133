// The picture of a room's figures: the decay curves per band with their
// regression lines above the decay times against frequency, drawn by the
// graphics terminal on an off-screen frame.
#pragma once
#include <string>

#include "pc/video.h"
#include "tyxroom/room.h"

constexpr int kRoomPngWidth = 1200, kRoomPngHeight = 800;

pc::Image room_png(const RoomResult& r, const std::string& title);
