# The two commands of the README; everything else is CMake's.
BUILD      := build
TEST_BUILD := build-test
JOBS       := $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test clean

play:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKWOTOMANIA_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target kwotomania
	cd content && ../$(BUILD)/kwotomania

test:
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKWOTOMANIA_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
