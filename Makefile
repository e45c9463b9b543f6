# Lumaret kernel loader: the user's entry point.
#   make                 build the loader (target) and the host tools and tests
#   make test            build everything and run every test
#   make bench           build everything and print the benchmark figures
#   make run             boot the sample kernel on the emulated board
#   make image KERNEL=path [OUTPUT=path]   make a boot image from a kernel
# CROSS_COMPILE names the MIPS32 big-endian cross toolchain (default mips-linux-gnu-).

CROSS_COMPILE ?= mips-linux-gnu-
BUILD         ?= build
TARGET_DIR    := $(BUILD)/target
HOST_DIR      := $(BUILD)/host
JOBS          ?= $(shell nproc 2>/dev/null || echo 4)

export CROSS_COMPILE

TARGET_CXX := $(CROSS_COMPILE)g++
TARGET_LD  := $(CROSS_COMPILE)ld

# Freestanding big-endian MIPS32r2: no libc, no libgcc, no library calls made up by the compiler.
TARGET_ARCH_FLAGS := -march=mips32r2 -EB -mno-abicalls -fno-pic -G0 -msoft-float
TARGET_CXXFLAGS   := $(TARGET_ARCH_FLAGS) -std=c++20 -O2 -Wall -Wextra -Werror \
                     -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables \
                     -fno-tree-loop-distribute-patterns -fno-stack-protector -fno-common \
                     -ffunction-sections -nostdinc \
                     -isystem $(shell $(CROSS_COMPILE)gcc -print-file-name=include 2>/dev/null) \
                     -I.
TARGET_ASFLAGS    := $(TARGET_ARCH_FLAGS) -I. -I$(TARGET_DIR)/generated

# Files named *_host.* are the host side of a seam and never enter the target build.
LOADER_SOURCES := $(filter-out %_host.cpp boot/asm_constants.cpp,\
                      $(wildcard boot/*.cpp lzma/*.cpp console/*.cpp)) \
                  $(wildcard boot/*.S)
LOADER_OBJECTS := $(patsubst %,$(TARGET_DIR)/%.o,$(LOADER_SOURCES))

TARGET_OUTPUTS := $(TARGET_DIR)/loader.o

.PHONY: all deps target host test bench image run clean
.DEFAULT_GOAL := all

all: deps target host

deps:
	@./tools/ensure-deps.sh

$(TARGET_DIR)/%.cpp.o: %.cpp
	@mkdir -p $(dir $@)
	$(TARGET_CXX) $(TARGET_CXXFLAGS) -MMD -MP $(CXXFLAGS_$(notdir $*)) -c $< -o $@

# Memory-map constants for the assembly, generated from boot/memory_map.hpp.
ASM_CONSTANTS := $(TARGET_DIR)/generated/boot/asm_constants.h
$(ASM_CONSTANTS): boot/asm_constants.cpp boot/memory_map.hpp
	@mkdir -p $(dir $@)
	$(TARGET_CXX) $(TARGET_CXXFLAGS) -S -o $@.s $<
	{ echo '/* Generated from boot/memory_map.hpp; do not edit. */'; \
	  sed -n 's/^->\([A-Z_0-9]*\) \(-\{0,1\}[0-9]*\).*/#define \1 \2/p' $@.s; } > $@.tmp
	rm -f $@.s && mv $@.tmp $@

$(TARGET_DIR)/%.S.o: %.S $(ASM_CONSTANTS)
	@mkdir -p $(dir $@)
	$(TARGET_CXX) $(TARGET_ASFLAGS) -MMD -MP -c $< -o $@

# All loader objects in one relocatable object: what the image builder links with a stream.
$(TARGET_DIR)/loader.o: $(LOADER_OBJECTS)
	$(TARGET_LD) -EB -r -o $@ $^

# Each part may add rules of its own in a rules.mk: target outputs (sample kernel, test
# fixtures) to TARGET_OUTPUTS, steps that `make test` runs after CTest to TEST_STEPS, and
# benchmark runs that `make bench` makes to BENCH_STEPS.
TEST_STEPS :=
BENCH_STEPS :=
include $(sort $(wildcard */rules.mk */*/rules.mk))

-include $(LOADER_OBJECTS:.o=.d)

target: deps
	@$(MAKE) --no-print-directory $(TARGET_OUTPUTS)

host: deps target
	@cmake -S . -B $(HOST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DLUMARET_TARGET_DIR=$(abspath $(TARGET_DIR)) -DCROSS_COMPILE=$(CROSS_COMPILE) >/dev/null
	@cmake --build $(HOST_DIR) -j $(JOBS)

test: all
	cd $(HOST_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory $(TEST_STEPS)

bench: all
	@$(MAKE) --no-print-directory $(BENCH_STEPS)

MKIMAGE := $(HOST_DIR)/image/lumaret-mkimage
image: all
	@test -n "$(KERNEL)" || { echo "make image: set KERNEL=path to the kernel (and OUTPUT=path)"; exit 2; }
	$(MKIMAGE) --kernel "$(KERNEL)" --output "$(or $(OUTPUT),$(BUILD)/boot.elf)"

# The sample kernel with a body of real MIPS code, in a boot image, booted on the emulated
# board; the board lets the kernel run so that its own lines follow the loader's.
BOARD         := $(HOST_DIR)/board/lumaret-board
SAMPLE_KERNEL := $(TARGET_DIR)/samples/sample-kernel-full.bin
RUN_DIR       := $(BUILD)/run
run: all
	@mkdir -p $(RUN_DIR)
	$(MKIMAGE) --kernel $(SAMPLE_KERNEL) --output $(RUN_DIR)/sample-boot.elf \
	    --loader-elf $(RUN_DIR)/sample-loader.elf
	$(BOARD) $(RUN_DIR)/sample-boot.elf --symbols $(RUN_DIR)/sample-loader.elf \
	    --expect-kernel $(SAMPLE_KERNEL) --run-kernel

clean:
	rm -rf $(BUILD)
