BENCH_STEPS += bench-boot
.PHONY: bench-boot
bench-boot:
	$(HOST_DIR)/bench/boot/lumaret-bench-boot
