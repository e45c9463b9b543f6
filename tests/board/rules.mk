# MIPS programs of the board's tests, assembled and linked by the cross toolchain into
# $(TARGET_DIR)/tests/board: NAME.elf (with its symbols) and NAME.bin (the raw bytes that the
# tests wrap as boot ELFs themselves).
BOARD_TEST_OUT      := $(TARGET_DIR)/tests/board
BOARD_TEST_PROGRAMS := console cache spin faults fake_loader

$(BOARD_TEST_OUT)/%.o: tests/board/programs/%.S
	@mkdir -p $(dir $@)
	$(TARGET_CXX) $(TARGET_ASFLAGS) -c $< -o $@

$(BOARD_TEST_OUT)/fake_loader.elf: $(BOARD_TEST_OUT)/fake_loader.o tests/board/programs/fake_loader.ld
	$(TARGET_LD) -EB -T tests/board/programs/fake_loader.ld -o $@ $<

$(BOARD_TEST_OUT)/%.elf: $(BOARD_TEST_OUT)/%.o
	$(TARGET_LD) -EB -Ttext=0x80060000 -e _start -o $@ $<

$(BOARD_TEST_OUT)/%.bin: $(BOARD_TEST_OUT)/%.elf
	$(CROSS_COMPILE)objcopy -O binary -R .reginfo -R .MIPS.abiflags $< $@

TARGET_OUTPUTS += $(foreach p,$(BOARD_TEST_PROGRAMS),$(BOARD_TEST_OUT)/$(p).elf $(BOARD_TEST_OUT)/$(p).bin)
