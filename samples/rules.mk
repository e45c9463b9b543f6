# The sample kernel: sample-kernel.bin (code only) and sample-kernel-full.bin (with a body of
# the cross libraries' machine code), each with its ELF, in $(TARGET_DIR)/samples. The image
# checksum in the header is computed from a first link and given to a second one.

SAMPLES_OUT      := $(TARGET_DIR)/samples
TARGET_OBJCOPY   := $(CROSS_COMPILE)objcopy
HOST_CXX         ?= g++
SAMPLE_CHECKSUM  := $(SAMPLES_OUT)/kernel-checksum
SAMPLE_SYSROOT_LIB ?= /usr/$(patsubst %-,%,$(CROSS_COMPILE))/lib
# Real files only: symbolic links name the same bytes again.
SAMPLE_BODY_FILES ?= $(sort $(realpath $(wildcard $(SAMPLE_SYSROOT_LIB)/*.so* $(SAMPLE_SYSROOT_LIB)/*.a)))

$(SAMPLE_CHECKSUM): samples/kernel_checksum.cpp
	@mkdir -p $(dir $@)
	$(HOST_CXX) -std=c++20 -O2 -Wall -Wextra -Werror -o $@ $<

$(SAMPLES_OUT)/start.o: samples/start.S
	@mkdir -p $(dir $@)
	$(TARGET_CXX) $(TARGET_ASFLAGS) -c $< -o $@

$(SAMPLES_OUT)/sample_kernel.o: samples/sample_kernel.cpp boot/memory_map.hpp
	@mkdir -p $(dir $@)
	$(TARGET_CXX) $(TARGET_CXXFLAGS) -c $< -o $@

$(SAMPLES_OUT)/body.bin: $(SAMPLE_BODY_FILES)
	@test -n "$(SAMPLE_BODY_FILES)" || { echo "samples: no libraries in $(SAMPLE_SYSROOT_LIB) for the kernel body; set SAMPLE_BODY_FILES"; exit 1; }
	@mkdir -p $(dir $@)
	cat $(SAMPLE_BODY_FILES) > $@.tmp
	mv $@.tmp $@

$(SAMPLES_OUT)/body.o: samples/body.S $(SAMPLES_OUT)/body.bin
	$(TARGET_CXX) $(TARGET_ASFLAGS) -DBODY_FILE='"$(abspath $(SAMPLES_OUT)/body.bin)"' -c $< -o $@

SAMPLE_OBJECTS_sample-kernel      := $(SAMPLES_OUT)/start.o $(SAMPLES_OUT)/sample_kernel.o
SAMPLE_OBJECTS_sample-kernel-full := $(SAMPLE_OBJECTS_sample-kernel) $(SAMPLES_OUT)/body.o

# $(1): the kernel's name.
define sample_kernel_rules
$(SAMPLES_OUT)/$(1).unsummed.elf: $(SAMPLE_OBJECTS_$(1)) samples/kernel.ld
	$(TARGET_LD) -EB -T samples/kernel.ld --defsym kernel_checksum=0 -o $$@ $(SAMPLE_OBJECTS_$(1))

$(SAMPLES_OUT)/$(1).checksum.ld: $(SAMPLES_OUT)/$(1).unsummed.elf $(SAMPLE_CHECKSUM)
	$(TARGET_OBJCOPY) -O binary $$< $$@.bin
	$(SAMPLE_CHECKSUM) --script $$@.bin $$@
	rm -f $$@.bin

$(SAMPLES_OUT)/$(1).elf: $(SAMPLES_OUT)/$(1).checksum.ld $(SAMPLE_OBJECTS_$(1)) samples/kernel.ld
	$(TARGET_LD) -EB -T samples/kernel.ld -o $$@ $(SAMPLE_OBJECTS_$(1)) $$<

$(SAMPLES_OUT)/$(1).bin: $(SAMPLES_OUT)/$(1).elf $(SAMPLE_CHECKSUM)
	$(TARGET_OBJCOPY) -O binary $$< $$@.tmp
	$(SAMPLE_CHECKSUM) --verify $$@.tmp
	mv $$@.tmp $$@
endef
$(foreach k,sample-kernel sample-kernel-full,$(eval $(call sample_kernel_rules,$(k))))

TARGET_OUTPUTS += $(SAMPLES_OUT)/sample-kernel.bin $(SAMPLES_OUT)/sample-kernel.elf \
                  $(SAMPLES_OUT)/sample-kernel-full.bin $(SAMPLES_OUT)/sample-kernel-full.elf
