// The parameter commands that the main routine carries out itself, one
// routine per command of the chain.
#pragma once

void maxfrq();  // max_frQ: the sample clock from a maximum frequency in kHz
void fftlen();  // the FFT length was changed in its menu
void limits();  // plot limits and axis scaling
void delayc();  // dElay: the delay correction, then a measurement
void voltge();  // Voltage: output level
void numavg();  // Num_avgs
void dblin();   // Db/lin: dB or volts on the magnitude axis
void replot();  // Replot the data on the frame
void label();   // Label: the plot label
void dosshl();  // dOs: the command interpreter

// The first offers of the answers Limits remembers in answers ("n").
void answers_init();
// No macro recording or playback; the default macro file name; whether a
// function-key table exists.
void TYXMAC_INIT();
