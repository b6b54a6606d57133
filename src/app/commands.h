// The parameter commands that the main routine carries out itself, one
// routine per command of the chain.
#pragma once

void MAXFRQ();  // max_frQ: the sample clock from a maximum frequency in kHz
void FFTLEN();  // the FFT length was changed in its menu
void LIMITS();  // plot limits and axis scaling
void DELAYC();  // dElay: the delay correction, then a measurement
void VOLTGE();  // Voltage: output level
void NUMAVG();  // Num_avgs
void DBLIN();   // Db/lin: dB or volts on the magnitude axis
void REPLOT();  // Replot the data on the frame
void LABEL();   // Label: the plot label
void DOSSHL();  // dOs: the command interpreter

// The answers Limits remembers between calls ("n" at start).
void TYXPARM_INIT();
// No macro recording or playback; the default macro file name; whether a
// function-key table exists.
void TYXMAC_INIT();
