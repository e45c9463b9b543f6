# MIPS programs of the board's tests, assembled and linked by the cross toolchain into
# $(TARGET_DIR)/tests/board: NAME.elf (with its symbols) and NAME.bin (the raw bytes that the
# tests wrap as boot ELFs themselves).
BOARD_TEST_OUT  := $(TARGET_DIR)/tests/board
BOARD_TEST_ELFS := $(patsubst %,$(BOARD_TEST_OUT)/%.elf,console cache spin faults fake_loader)

BOARD_TEST_LINK_fake_loader := -T tests/board/programs/fake_loader.ld
$(BOARD_TEST_OUT)/fake_loader.elf: tests/board/programs/fake_loader.ld

$(BOARD_TEST_ELFS): $(BOARD_TEST_OUT)/%.elf: $(BOARD_TEST_OUT)/programs/%.S.o
	$(call step,LD,$@) $(TARGET_LD) -EB $(or $(BOARD_TEST_LINK_$*),-Ttext=0x80060000 -e _start) -o $@ $<

$(BOARD_TEST_OUT)/%.bin: $(BOARD_TEST_OUT)/%.elf
	$(call step,BIN,$@) $(TARGET_OBJCOPY) -O binary -R .reginfo -R .MIPS.abiflags $< $@

TARGET_OUTPUTS += $(BOARD_TEST_ELFS) $(BOARD_TEST_ELFS:.elf=.bin)
