# Target flags of the decoder, chosen by measuring MIPS instructions per decoded byte on the
# emulated 24Kc (make bench): -O3 unswitches and peels the decoding loop's inner walks
# (about 7% fewer instructions than -O2), -fno-split-paths undoes the one -O3 pass that costs
# instructions here, scheduling for the 24Kc of the AR71xx/AR913x parts takes about 2% off, and
# pressure-aware scheduling a little more. The code stays plain MIPS32r2.
CXXFLAGS_lzma_decode := -O3 -mtune=24kc -fno-split-paths -fsched-pressure
