# The decoder's fuzzer: libFuzzer with AddressSanitizer and UBSan, built by clang outside
# CMake. `make test` runs it for FUZZ_SMOKE_SECONDS; `make fuzz [FUZZ_SECONDS=N]` as long as
# asked. New inputs go to build/fuzz/corpus; seeds are the streams that lumaret-fuzz-seeds
# writes (host build).
export FUZZ_CXX    ?= clang++
FUZZ_DIR           := $(BUILD)/fuzz
FUZZ_SECONDS       ?= 600
FUZZ_SMOKE_SECONDS ?= 60
FUZZ_BINARY        := $(FUZZ_DIR)/lzma_decode_fuzzer
FUZZ_SOURCES       := fuzz/lzma_decode_fuzzer.cpp lzma/lzma_decode.cpp lzma/stream_header.cpp \
                      lzma/static_data_host.cpp
FUZZ_CXXFLAGS      := -std=c++20 -O2 -g -I. -fsanitize=fuzzer,address,undefined \
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer
FUZZ_SEED_TOOL     := $(HOST_DIR)/tests/lzma/lumaret-fuzz-seeds
FUZZ_SEEDS         := $(FUZZ_DIR)/seeds
FUZZ_RUN_FLAGS     := -max_len=16384 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
                      -artifact_prefix=$(FUZZ_DIR)/

$(FUZZ_DIR)/settings: deps
	$(call record,$(FUZZ_CXX) $(FUZZ_CXXFLAGS) $(FUZZ_SOURCES))

$(FUZZ_BINARY): $(FUZZ_SOURCES) $(wildcard lzma/*.hpp) $(FUZZ_DIR)/settings
	$(call step,CLANG,$@) $(FUZZ_CXX) $(FUZZ_CXXFLAGS) $(FUZZ_SOURCES) -o $@

.PHONY: fuzz-inputs
fuzz-inputs: $(FUZZ_BINARY) $(FUZZ_SEED_TOOL) $(SAMPLE_BODY)
	@mkdir -p $(FUZZ_DIR)/corpus
	$(call step,GEN,$(FUZZ_SEEDS)) $(FUZZ_SEED_TOOL) $(FUZZ_SEEDS)

# $(1): for how many seconds.
run_fuzzer = $(call step,FUZZ,'$(1) s') $(FUZZ_BINARY) $(FUZZ_RUN_FLAGS) -max_total_time=$(1) \
             $(FUZZ_DIR)/corpus $(FUZZ_SEEDS)

.PHONY: fuzz
fuzz: fuzz-inputs
	$(call run_fuzzer,$(FUZZ_SECONDS))
