# The two commands of the README. Each one first installs what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build bench setup clean

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHM_SANITIZER_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/hollowmere demo $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@bench/run_all.sh $(BUILD)

clean:
	@rm -rf $(BUILD)
