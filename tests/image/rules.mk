# The image tests link a small fixture in place of the loader's objects (one relocatable
# object, like the real loader.o), so that they do not depend on the loader being complete.
IMAGE_TEST_FIXTURE := $(TARGET_DIR)/tests/image/fixture_loader.o

$(IMAGE_TEST_FIXTURE): $(TARGET_DIR)/tests/image/fixture_loader.S.o
	$(TARGET_LD) -EB -r -o $@ $^

TARGET_OUTPUTS += $(IMAGE_TEST_FIXTURE)
