// Normalize: the current response divided by a stored one-channel measurement.
#pragma once

void TYXNM();
