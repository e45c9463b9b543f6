# The image tests link small fixtures in place of the loader's objects (each one relocatable
# object, like the real loader.o), so that they do not depend on the loader being complete.
IMAGE_TEST_FIXTURES := $(TARGET_DIR)/tests/image/fixture_loader.o \
                       $(TARGET_DIR)/tests/image/fixture_misplaced_startup.o \
                       $(TARGET_DIR)/tests/image/fixture_no_startup.o \
                       $(TARGET_DIR)/tests/image/fixture_library_call.o

$(TARGET_DIR)/tests/image/%.o: $(TARGET_DIR)/tests/image/%.S.o
	$(TARGET_LD) -EB -r -o $@ $^

TARGET_OUTPUTS += $(IMAGE_TEST_FIXTURES)
