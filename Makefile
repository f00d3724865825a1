# The two commands of the README. Each one first installs what is missing.
#   make run    builds what the client's demo runs (the client, the update-server tools that publish
#               the sample tree, the sample module, the simulated installs) and runs it
#   make test   builds everything else too (the test suites and their sanitizer builds) and runs them
BUILD ?= build
JOBS ?= $(shell nproc)

# A compiler cache when the machine has one (scripts/setup.sh installs ccache). Paths below this
# folder are hashed relative to it, so another checkout of the same sources shares the cache.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
LAUNCHER := -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE)
export CCACHE_BASEDIR ?= $(CURDIR)
# The precompiled headers are cached too: their time stamps and defines do not change the result.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime
endif

.PHONY: run test build client configure bench setup clean fuzz-smoke screenshots

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHM_SANITIZER_TESTS=ON $(LAUNCHER) >/dev/null

# What `hollowmere demo` needs, and nothing of the test suites.
client: configure
	@cmake --build $(BUILD) -j $(JOBS) --target hollowmere

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: client
	@$(BUILD)/hollowmere demo $(ARGS)

# A short, bounded libFuzzer run of the game-server decoder, then the whole suite through CTest.
test: build fuzz-smoke
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

fuzz-smoke: setup
	@mkdir -p $(BUILD)
	@scripts/fuzz.sh pomelo 15 > $(BUILD)/fuzz-pomelo.log 2>&1 \
	  && echo "fuzz: the game-server decoder ran 15 s under libFuzzer: $$(grep -o 'Done [0-9]* runs' $(BUILD)/fuzz-pomelo.log)" \
	  || (tail -30 $(BUILD)/fuzz-pomelo.log; exit 1)

# The README's pictures of the launcher's screens, drawn off screen from a demo run.
screenshots: client
	@$(BUILD)/hollowmere demo --screens docs/screenshots --screenshot-width 640 >/dev/null && ls docs/screenshots

bench: build
	@bench/run_all.sh $(BUILD)

clean:
	@rm -rf $(BUILD)
