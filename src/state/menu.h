// The menus of the menu bar, named by their titles (cmdst.imenu holds one).
#pragma once
#include <cstdint>

// MAIN to DISK_I/O
// are the top-level menus (they have help pages), PHASE to IMPEDANCE the
// sub-menus that views read themselves, NOISE TYPE to GRID TYPE the menus
// whose keys change a setting.
enum Menu : std::int16_t {
  kMain = 1,
  kMeasure,
  kProcess,
  kScreen,
  kParameters,
  kDiskIo,
  kPhase,
  kTime,
  kWaterfall,
  kEdit,
  kEnvelope,
  kGroupDelay,
  kDistortion,
  kImpedance,
  kNoiseType,
  kAdMode,
  kFftLength,
  kGrid = 18,
};
constexpr int kMenus = kGrid;
constexpr bool is_top_menu(int m) { return m >= kMain && m <= kDiskIo; }
constexpr bool is_view_menu(int m) { return m >= kPhase && m <= kImpedance; }
