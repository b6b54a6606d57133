// The two-panel views: phasE, Group_dly and Impedance draw one spectrum as
// two frames over the frequency axis flo .. fhi, one above the other, each
// with its own value axis and curve. A page is described by values (Panel,
// PanelPage) and drawn by draw_panels; the phase and group-delay views are
// rows of one table (PanelView), the impedance view builds its page itself.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "state/state.h"

// A curve routine of src/plot (PLTFAST, PLTPAST, PLTGAST).
using Curve = void (*)(const float* z, int n, float dt);

// One panel: its frame and grid, then the curve in the plot colour.
struct Panel {
  int row = 1;             // 1 the upper half of the page, 2 the lower (GWINDO)
  float ylo = 0, yhi = 0;  // value range of the frame
  int key = 0;             // LOGTRN code of the frame
  bool yright = false;     // the value axis described on the right (GRIDR), else on the left
  int nx = -1, ny = -1;    // grid lines across x and y (GRID's counts; -1 automatic)
  std::string_view ytitle;
  // A curve on a window of its own over the same span: the magnitude in
  // volts on a log axis under a frame numbered in dB.
  bool own_window = false;
  float clo = 0, chi = 0;  // the curve's value range
  int ckey = 0;            // and LOGTRN code
  Curve curve = nullptr;
};

// A page of two panels under the head block of the view.
struct PanelPage {
  std::string_view head;         // the view's name in the head block
  std::array<Panel, 2> panels;   // in the order they are drawn
  std::optional<std::int16_t> icurve;  // the curve colour index set back before the panels
  bool fore_after_head = false;  // the foreground colour chosen again after the status header
  bool home_last = false;        // the beam home after the last curve, before the foreground colour
};

// Draws the page of spectrum z (a record of s) onto the page the caller has
// cleared: head block, status header, then each panel. The terminal is left
// in the panel drawn last.
void draw_panels(const PanelPage& page, const float* z, const Sampling& s);

// The magnitude panel above the phase and group-delay curves, on the
// frequency plot's limits: in dB (title ydb) when the plot is, the curve then
// in volts on a log axis of the same span; else in volts (title ylin). lmag:
// the LOGTRN code of a volts frame.
Panel magnitude_panel(int lmag, std::string_view ydb, std::string_view ylin);

// A view of one channel: its magnitude above, a curve of its phase below.
// Each view's sub-menu (PHASE, GROUP DELAY) is read by its own routine:
// plot_Lim asks for the lower panel's limits, liNear and loG set the
// frequency axis of both panels (the frequency plot's own stays as it is),
// each of them draws the page again; the phase view's Min_phase draws the
// minimum-phase counterpart over the phase panel as it stands.
struct PanelView {
  std::string_view head;             // the view's name in the head block
  std::string_view mag_db, mag_lin;  // the upper panel's title in dB and in volts
  std::string_view ytitle;           // the lower panel's title
  float Paxes::*ylo;                 // its limits
  float Paxes::*yhi;
  Curve curve;                       // its curve
  bool holds_icurve;                 // the page draws in the plot colour alone and leaves the
                                     // curve colour index as the view found it
};
extern const PanelView kPhaseView, kDelayView;

// The page of view v: lmag and llow the LOGTRN codes of the upper and the
// lower panel, icurve the curve colour index the view found.
PanelPage panel_page(const PanelView& v, int lmag, int llow, std::int16_t icurve);
