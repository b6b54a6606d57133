// The parameter commands that the main routine carries out itself, one
// routine per command. A routine that returns a command hands on to it: the
// command loop runs that one next.
#pragma once
#include "state/command.h"

Command maxfrq();  // max_frQ: the sample clock from a maximum frequency in kHz; Clear after a change
void fftlen();  // the FFT length was changed in its menu
Command limits();  // plot limits and axis scaling; then Replot
Command delayc();  // dElay: the delay correction, then Freq_rsp measures with it
void voltge();  // Voltage: output level
void numavg();  // Num_avgs
Command dblin();   // Db/lin: dB or volts on the magnitude axis; then Replot
void replot();  // Replot the data on the frame
void label();   // Label: the plot label
void dosshl();  // dOs: the command interpreter
void TYXSC();   // sEt_color: the screen colours and the curve colour map

// The first offers of the answers Limits remembers in answers ("n").
void answers_init();
// No macro recording or playback; the default macro file name; whether a
// function-key table exists.
void TYXMAC_INIT();
