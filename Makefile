# The commands of the README; everything else is CMake's.
BUILD      := build
TEST_BUILD := build-test
WIN_BUILD  := build-windows
JOBS       := $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test windows clean

play:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKWOTOMANIA_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target kwotomania
	cd content && ../$(BUILD)/kwotomania

test:
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKWOTOMANIA_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure

# The game for Windows, cross-built with MinGW-w64: $(WIN_BUILD)/kwotomania.exe
windows:
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DKWOTOMANIA_TESTS=OFF
	cmake --build $(WIN_BUILD) -j $(JOBS) --target kwotomania

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(WIN_BUILD)
