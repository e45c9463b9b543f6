# The console path waits on the UART for every character, so its speed never shows: build the
# print engine, the number formatting and console_write for size.
CXXFLAGS_lp_print := -Os
CXXFLAGS_format_number := -Os
CXXFLAGS_console_write := -Os
