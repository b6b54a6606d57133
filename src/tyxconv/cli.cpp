// The option table of tyxconv.
#include "tyxconv/cli.h"

// The fields go by position: name, usage forms, description, file arguments, options, an empty
// text, exit codes and an example. An option row gives the flag, its value's name, the default and
// the help; a null value name, as in --ts and --json, marks a switch that takes no value. Some
// defaults are phrases and not values, such as "every bin" for --band. Help that continues on a
// new line carries its own indent in the string. For --zma, R 10 with A 3 and B 1 gives 10*1/(3-1)
// = 5 ohms, and Z grows without bound as B nears A.
const cli::Program kConvCli{
    "tyxconv",
    {"FILE --frd OUT | --zma OUT --r OHMS | --wav OUT | --csv OUT | --plot OUT | --ts --r OHMS [--json]",
     "FILE [--channel a|b] [--smooth 1/N] ...",
     "FILE --ts --r OHMS [--json] [--band LO:HI] [--re OHMS] [--added-mass G FILE2 --sd CM2 | --box LITRES FILE2 --sd CM2] [--plot OUT]",
     "FILE FILE... --plot OUT [--channel a|b] [--smooth 1/N]",
     "... --plot OUT [--theme light|dark] [--size WxH] [--title TEXT] [--range LO:HI]"},
    "Converts a Tyrax data file (binary or ascii) into one output file; an FRD or\n"
    "ZMA text file (Hz, dB or ohms, degrees) makes --frd (of an FRD), --csv and --plot.",
    "FILE           a data file written by tyrax (Sv_data) or tyxsweep, or an FRD/ZMA text file\n"
    "FILE...        up to 8 files on one picture (--plot), one curve each",
    {
        {"--frd", "OUT", "", "frequency response: Hz, dB, degrees per bin (one channel)"},
        {"--zma", "OUT", "", "impedance of a stereo file: Hz, ohms, degrees; Z = R*B/(A-B)"},
        {"--wav", "OUT", "", "impulse response, 32-bit float, one channel per stored channel"},
        {"--csv", "OUT", "", "Hz, then Re, Im, dB, degrees of each channel"},
        {"--plot", "OUT", "",
         "magnitude and phase picture, PNG, SVG or PDF by OUT's extension; several files: one curve\n"
         "                      each; with --ts the measured impedance in ohms and the fit over it"},
        {"--png", "OUT", "", "the picture as PNG, whatever OUT's name"},
        {"--theme", "light|dark", "light", "the picture's colours"},
        {"--size", "WxH", "1200x800", "the picture's size in pixels (PDF: points)"},
        {"--title", "TEXT", "the measurement's label", "the picture's title"},
        {"--range", "LO:HI", "around the curves", "the picture's level axis in dB"},
        {"--ts", nullptr, "",
         "loudspeaker parameters (Re, the voice coil, fs, Qms, Qes, Qts) of a stereo impedance\n"
         "                      measurement, printed; a warning on standard error when the fit is more\n"
         "                      than 3 % off the curve"},
        {"--json", nullptr, "", "--ts: print the parameters as JSON"},
        {"--channel", "a|b", "the first stored; all for WAV, CSV, the picture", "only this channel"},
        {"--r", "OHMS", "", "the series resistor of the impedance in ohms, for --zma and --ts"},
        {"--smooth", "1/N", "none", "1/N-octave smoothing of the magnitude, N 1 to 48 (FRD, CSV, the picture)"},
        {"--band", "LO:HI", "every bin", "--ts: fit only the bins from LO to HI Hz"},
        {"--re", "OHMS", "fitted", "--ts: the measured DC resistance in ohms, held as Re in the fit"},
        {"--added-mass", "G FILE2", "", "--ts: FILE2 the same driver with G grams added: Mms, Cms, Bl, Vas", 2},
        {"--box", "LITRES FILE2", "", "--ts: FILE2 the driver in a closed box of LITRES: Vas, Cms, Mms, Bl", 2},
        {"--sd", "CM2", "", "the cone's effective area in cm2, wanted by --added-mass and --box"},
    },
    "",
    "0  done\n"
    "1  the file cannot be converted or written\n"
    "2  usage (nothing written)",
    "tyxconv speaker.dat --frd speaker.frd   # the response as Hz, dB, degrees",
};
