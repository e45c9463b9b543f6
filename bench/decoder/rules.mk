# make bench: the decoder's host throughput against liblzma's.
BENCH_STEPS += bench-decoder

.PHONY: bench-decoder
bench-decoder:
	$(HOST_DIR)/bench/decoder/lumaret-bench-decoder
