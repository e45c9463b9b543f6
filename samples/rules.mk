# The sample kernel: sample-kernel.bin (code only) and sample-kernel-full.bin (with a body of
# real machine code), each with its ELF, in $(TARGET_DIR)/samples. The image checksum in the
# header is computed from a first link and given to a second one.

SAMPLES_OUT     := $(TARGET_DIR)/samples
SAMPLE_KERNEL   := $(SAMPLES_OUT)/sample-kernel-full.bin
SAMPLE_BODY     := $(SAMPLES_OUT)/body.bin
SAMPLE_CHECKSUM := $(HOST_DIR)/samples/kernel-checksum

$(SAMPLE_BODY): samples/make-body.sh $(LOADER)
	@mkdir -p $(@D)
	$(call step,GEN,$@) samples/make-body.sh $(TARGET_CXX) $(LOADER) $@

CXXFLAGS_body := -DBODY_FILE='"$(SAMPLE_BODY)"'
$(SAMPLES_OUT)/body.S.o: $(SAMPLE_BODY)

SAMPLE_OBJECTS_sample-kernel      := $(SAMPLES_OUT)/start.S.o $(SAMPLES_OUT)/sample_kernel.cpp.o
SAMPLE_OBJECTS_sample-kernel-full := $(SAMPLE_OBJECTS_sample-kernel) $(SAMPLES_OUT)/body.S.o

# $(1): the kernel's name.
define sample_kernel_rules
$(SAMPLES_OUT)/$(1).elf: $(SAMPLE_OBJECTS_$(1)) samples/kernel.ld $(SAMPLE_CHECKSUM)
	$$(call step,LD,$$@) $(TARGET_LD) -EB -T samples/kernel.ld --defsym kernel_checksum=0 \
	    -o $$@.unsummed $(SAMPLE_OBJECTS_$(1))
	$(Q)$(TARGET_OBJCOPY) -O binary $$@.unsummed $$@.bin
	$(Q)$(SAMPLE_CHECKSUM) --script $$@.bin $$@.ld
	$(Q)$(TARGET_LD) -EB -T samples/kernel.ld -o $$@ $(SAMPLE_OBJECTS_$(1)) $$@.ld
	$(Q)rm $$@.unsummed $$@.bin $$@.ld

$(SAMPLES_OUT)/$(1).bin: $(SAMPLES_OUT)/$(1).elf
	$$(call step,BIN,$$@) $(TARGET_OBJCOPY) -O binary $$< $$@
	$(Q)$(SAMPLE_CHECKSUM) --verify $$@

TARGET_OUTPUTS += $(SAMPLES_OUT)/$(1).bin
endef
$(foreach k,sample-kernel sample-kernel-full,$(eval $(call sample_kernel_rules,$(k))))
