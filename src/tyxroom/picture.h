// The picture of a room's figures: the decay curves per band with their
// regression lines above the decay times against frequency.
#pragma once
#include <string>

#include "chart/chart.h"
#include "tyxroom/room.h"

chart::Chart room_chart(const RoomResult& r, const std::string& title);
