// The forms of the room figures: the CSV and JSON files, the table on
// standard output, and each band filter's magnitude as FRD.
#pragma once
#include <string>

#include "tyxroom/room.h"

std::string room_csv(const RoomResult& r);
std::string room_json(const RoomResult& r, const std::string& input);
std::string room_table(const RoomResult& r, const std::string& input);
std::string filter_frd(const BandFilter& f);
// The label of a row: its nominal midband, or "broadband".
std::string room_band_label(const RoomRow& row);
std::string room_band_label(const Band& band);
