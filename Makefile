# make run      installs what running needs, builds and starts Brasvel
# make test     installs what the tests need too, builds and runs every test
# make package  builds the .deb in the build folder
BUILD ?= build
JOBS  ?= 2
CMAKE_FLAGS ?=

.PHONY: all deps deps-run configure configure-run build build-run run test package test-sanitize fuzz bench format clean

all: build

deps:
	@bash scripts/install-deps test

deps-run:
	@bash scripts/install-deps run

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASVEL_TESTS=ON $(CMAKE_FLAGS) >/dev/null

configure-run: deps-run
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASVEL_TESTS=OFF $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

build-run: configure-run
	@cmake --build $(BUILD) -j $(JOBS) --target brasvel brasvel-cli

run: build-run
	./$(BUILD)/brasvel

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

package: configure-run
	@bash scripts/install-deps run package
	@cmake --build $(BUILD) -j $(JOBS) --target package

test-sanitize: deps
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBRASVEL_SANITIZE=ON >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# FUZZ_SECONDS (default 60) per target; findings are kept in build-fuzz/hallazgos/
fuzz: deps
	@bash fuzz/run

bench: build
	@bash bench/run

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
