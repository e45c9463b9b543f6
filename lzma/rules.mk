# Target flags of the decoder: scheduled for the 24Kc core of the AR71xx/AR913x parts, which
# the emulated board models too; this takes about 2% fewer instructions per decoded byte than
# the generic MIPS32r2 tuning and runs on every MIPS32r2 core alike.
CXXFLAGS_lzma_decode := -mtune=24kc
