# Lumaret kernel loader: the user's entry point.
#   make                 build the loader (target) and the host tools and tests
#   make test            build everything and run every test
#   make run             boot the sample kernel on the emulated board
#   make image KERNEL=path [OUTPUT=path]   make a boot image from a kernel
#   make bench           print the benchmark figures
#   make fuzz [FUZZ_SECONDS=N]             fuzz the decoder
# Each goal installs and builds what it needs. CROSS_COMPILE names the MIPS32 big-endian cross
# toolchain (default mips-linux-gnu-); V=1 shows the full commands.

CROSS_COMPILE ?= mips-linux-gnu-
export CROSS_COMPILE
JOBS          ?= $(shell nproc 2>/dev/null || echo 4)

# Only the command line overrides it, never the environment: `make clean` removes it.
ifneq ($(origin BUILD),command line)
override BUILD := build
endif
ifneq ($(words $(BUILD)),1)
$(error BUILD must be one directory name without spaces)
endif
TARGET_DIR := $(BUILD)/target
HOST_DIR   := $(BUILD)/host

# File names stay as the user wrote them: make does not expand them, and the shell gets them
# through the environment.
override KERNEL := $(value KERNEL)
override OUTPUT := $(or $(value OUTPUT),$(BUILD)/boot.elf)
export KERNEL OUTPUT

.PHONY: all deps target host host-configure test bench image kernel-given run clean
.DEFAULT_GOAL := all
.DELETE_ON_ERROR:
# The host programs share one CMake tree, which builds in parallel itself.
.NOTPARALLEL:

quote = '$(subst ','\'',$(1))'

# Starts a recipe line: $(call step,WHAT,NAME) prints one short line in place of the command.
ifeq ($(V),1)
Q    :=
step  =
else
Q    := @
step  = @printf '  %-8s%s\n' $(1) $(2);
endif

# A recipe that writes the text to its target only when it differs, so that what depends on the
# target is rebuilt exactly when the text changes.
record = @mkdir -p $(@D); text=$(call quote,$(1)); \
         [ "$$text" = "$$(cat $@ 2>/dev/null)" ] || printf '%s\n' "$$text" > $@

# What each goal needs beyond the cross toolchain and the image builder's library.
NEEDS_all   := board tests
NEEDS_host  := board tests
NEEDS_test  := board tests fuzz
NEEDS_run   := board
NEEDS_bench := board
NEEDS_fuzz  := fuzz
deps:
	$(Q)tools/ensure-deps.sh $(sort $(foreach goal,$(or $(MAKECMDGOALS),all),$(NEEDS_$(goal))))

# ---- The target build

TARGET_CXX     := "$(CROSS_COMPILE)g++"
TARGET_LD      := "$(CROSS_COMPILE)ld"
TARGET_OBJCOPY := "$(CROSS_COMPILE)objcopy"

# Freestanding big-endian MIPS32r2: no libc, no libgcc, no library calls made up by the compiler.
# The compiler is asked for its headers only in a recipe, when deps has installed it.
TARGET_ARCH_FLAGS := -march=mips32r2 -EB -mno-abicalls -fno-pic -G0 -msoft-float
TARGET_CXXFLAGS    = $(TARGET_ARCH_FLAGS) -std=c++20 -O2 -Wall -Wextra -Werror \
                     -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables \
                     -fno-tree-loop-distribute-patterns -fno-stack-protector -fno-common \
                     -ffunction-sections -nostdinc \
                     -isystem "$(shell $(TARGET_CXX) -print-file-name=include)" -I.
TARGET_ASFLAGS    := $(TARGET_ARCH_FLAGS) -I. -I$(TARGET_DIR)/generated

# Files named *_host.* are the host side of a seam and never enter the target build.
LOADER_SOURCES := $(filter-out %_host.cpp boot/asm_constants.cpp,\
                      $(wildcard boot/*.cpp lzma/*.cpp console/*.cpp)) \
                  $(wildcard boot/*.S)
LOADER_OBJECTS := $(patsubst %,$(TARGET_DIR)/%.o,$(LOADER_SOURCES))
LOADER         := $(TARGET_DIR)/loader.o

# Everything of the target build is made again when the toolchain, a flag (also one file's own
# CXXFLAGS_name), the list of sources or a makefile has changed.
TARGET_SETTINGS := $(TARGET_DIR)/settings
$(TARGET_SETTINGS): deps
	$(call record,$(shell command -v $(TARGET_CXX); $(TARGET_CXX) --version; $(TARGET_LD) --version; \
	                      cksum $(filter-out %.d,$(MAKEFILE_LIST))) \
	    $(TARGET_CXXFLAGS) $(TARGET_ASFLAGS) $(LOADER_SOURCES) \
	    $(foreach v,$(sort $(filter CXXFLAGS_%,$(.VARIABLES))),$(v)=$($(v))))

$(TARGET_DIR)/%.cpp.o: %.cpp $(TARGET_SETTINGS)
	@mkdir -p $(@D)
	$(call step,CXX,$<) $(TARGET_CXX) $(TARGET_CXXFLAGS) -MMD -MP $(CXXFLAGS_$(notdir $*)) -c $< -o $@

# Memory-map constants for the assembly, generated from boot/memory_map.hpp.
ASM_CONSTANTS := $(TARGET_DIR)/generated/boot/asm_constants.h
$(ASM_CONSTANTS): boot/asm_constants.cpp boot/memory_map.hpp $(TARGET_SETTINGS)
	@mkdir -p $(@D)
	$(call step,GEN,$@) $(TARGET_CXX) $(TARGET_CXXFLAGS) -S -o $@.s $<
	$(Q){ echo '/* Generated from boot/memory_map.hpp; do not edit. */'; \
	  sed -n 's/^->\([A-Z_0-9]*\) \(-\{0,1\}[0-9]*\).*/#define \1 \2/p' $@.s; } > $@
	$(Q)rm $@.s

$(TARGET_DIR)/%.S.o: %.S $(ASM_CONSTANTS)
	@mkdir -p $(@D)
	$(call step,AS,$<) $(TARGET_CXX) $(TARGET_ASFLAGS) -MMD -MP $(CXXFLAGS_$(notdir $*)) -c $< -o $@

# All loader objects in one relocatable object: what the image builder links with a stream.
$(LOADER): $(LOADER_OBJECTS)
	$(call step,LD,$@) $(TARGET_LD) -EB -r -o $@ $^

# ---- The host build

host-configure: deps
	$(Q)cmake -S . -B $(HOST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TARGET_MESSAGES=OFF \
	    -DLUMARET_TARGET_DIR=$(call quote,$(abspath $(TARGET_DIR))) \
	    -DCROSS_COMPILE=$(call quote,$(CROSS_COMPILE)) $(if $(Q),>/dev/null)

# CMake's own make gets none of this one's options and variables.
BUILD_HOST = MAKEFLAGS=--no-print-directory cmake --build $(HOST_DIR) -j $(JOBS) $(if $(Q),,--verbose)

# Any one host program, by the path that CMake gives it.
$(HOST_DIR)/%: host-configure
	$(Q)$(BUILD_HOST) --target $(@F)

MKIMAGE := $(HOST_DIR)/image/lumaret-mkimage
BOARD   := $(HOST_DIR)/board/lumaret-board

# The parts' own rules. They add what the tests need of the target build to TARGET_OUTPUTS.
TARGET_OUTPUTS := $(LOADER)
include console/rules.mk lzma/rules.mk samples/rules.mk fuzz/rules.mk
include tests/board/rules.mk tests/image/rules.mk
-include $(wildcard $(TARGET_DIR)/*/*.d)

# ---- The goals

all: target host

target: $(TARGET_OUTPUTS)

host: host-configure
	$(Q)$(BUILD_HOST)

test: all fuzz-inputs
	$(Q)ctest --test-dir $(HOST_DIR) --output-on-failure --no-tests=error -j $(JOBS)
	$(call run_fuzzer,$(FUZZ_SMOKE_SECONDS))

BENCH := $(HOST_DIR)/bench/boot/lumaret-bench-boot
bench: $(LOADER) $(SAMPLE_KERNEL) $(BENCH)
	$(Q)$(BENCH)

kernel-given:
	@[ -n "$$KERNEL" ] || { echo "make image: set KERNEL=path to the kernel (and OUTPUT=path)" >&2; exit 2; }
	@[ -e "$$KERNEL" ] || { printf "make image: kernel '%s': no such file\n" "$$KERNEL" >&2; exit 2; }

# The linked loader, which the board and gdb read, is kept beside the image.
image: kernel-given $(LOADER) $(MKIMAGE)
	$(Q)$(MKIMAGE) --kernel "$$KERNEL" --output "$$OUTPUT" --loader-elf "$${OUTPUT%.elf}.loader.elf"

# The sample kernel with a body of real MIPS code, in a boot image, booted on the emulated
# board; the board lets the kernel run so that its own lines follow the loader's.
RUN_DIR := $(BUILD)/run
run: $(LOADER) $(SAMPLE_KERNEL) $(MKIMAGE) $(BOARD)
	@mkdir -p $(RUN_DIR)
	$(call step,IMAGE,$(RUN_DIR)/sample-boot.elf) $(MKIMAGE) --kernel $(SAMPLE_KERNEL) \
	    --output $(RUN_DIR)/sample-boot.elf --loader-elf $(RUN_DIR)/sample-loader.elf
	$(call step,BOOT,$(RUN_DIR)/sample-boot.elf) $(BOARD) $(RUN_DIR)/sample-boot.elf \
	    --symbols $(RUN_DIR)/sample-loader.elf --expect-kernel $(SAMPLE_KERNEL) --run-kernel

clean:
	rm -rf -- $(call quote,$(BUILD))
