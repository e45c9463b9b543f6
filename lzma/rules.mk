# Target flags of the decoder, chosen by weighing instructions per kernel byte against size on the
# emulated 24Kc (make bench). Scheduling before register allocation costs spills here (the pass
# after it stays on); -fpeel-loops unrolls the align bits. The code stays plain MIPS32r2.
CXXFLAGS_lzma_decode := -mtune=24kc -fno-schedule-insns -fpeel-loops
# The header is read once: build its reader for size.
CXXFLAGS_stream_header := -Os
