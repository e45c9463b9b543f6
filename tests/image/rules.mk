# Small stand-ins for loader.o, which the image tests link in its place.
TARGET_OUTPUTS += $(patsubst %,$(TARGET_DIR)/%.o,$(wildcard tests/image/fixture_*.S))
