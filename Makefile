# The two commands of the README. Each one first installs what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build bench setup clean fuzz-smoke screenshots

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHM_SANITIZER_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/hollowmere demo $(ARGS)

# A short, bounded libFuzzer run of the game-server decoder, then the whole suite through CTest.
test: build fuzz-smoke
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

fuzz-smoke: setup
	@scripts/fuzz.sh pomelo 15 > $(BUILD)/fuzz-pomelo.log 2>&1 \
	  && echo "fuzz: the game-server decoder ran 15 s under libFuzzer: $$(grep -o 'Done [0-9]* runs' $(BUILD)/fuzz-pomelo.log)" \
	  || (tail -30 $(BUILD)/fuzz-pomelo.log; exit 1)

# The README's pictures of the launcher's screens, drawn off screen from a demo run.
screenshots: build
	@$(BUILD)/hollowmere demo --screens docs/screenshots --screenshot-width 640 >/dev/null && ls docs/screenshots

bench: build
	@bench/run_all.sh $(BUILD)

clean:
	@rm -rf $(BUILD)
