# valmoro: the two commands of the README.
#   make run   install what is missing, build, validate the bundled example invoices
#   make test  install what is missing, build with sanitizers, run every test
# "What is missing" is the Debian packages and, without a schema folder beside
# the project, the FA(3) schema set (downloaded once into build/, verified
# against the digests pinned in cmake/fa3-schema.sha256).
# Other targets are for development: build, bench, fuzz, clean, and
#   make schema-checksum SCHEMA_DIR=<folder>  writes CHECKSUM.sha256 for a
#   folder of the four FA(3) schema files (to build with VALMORO_SCHEMA_DIR).
# The schema set a build takes: the folder named with
# CMAKE_ARGS=-DVALMORO_SCHEMA_DIR=<folder>, else ../shared/fa3-schema, else
# the download in build/fa3-schema (VALMORO_SCHEMA_SITE in the environment
# names a mirror of the Ministry's site).

# jq and parallel: the README's recipes, which the tests run as they are written.
PACKAGES := g++ cmake ninja-build pkg-config python3 \
            libgtest-dev libgmock-dev \
            libxml2-dev libxml2-utils libre2-dev nlohmann-json3-dev libyaml-cpp-dev \
            libcurl4-openssl-dev libssl-dev openssl ca-certificates \
            libcairo2-dev libfreetype-dev libjpeg-dev libpng-dev \
            fonts-dejavu-core fonts-dejavu-extra poppler-utils time \
            jq parallel

JOBS ?= $(shell nproc 2>/dev/null || echo 4)
RELEASE_DIR := build/release
TEST_DIR := build/asan
CMAKE_ARGS ?=
# Where configuring fetches the schema set when VALMORO_SCHEMA_DIR lacks it.
SCHEMA_DOWNLOAD := -DVALMORO_SCHEMA_DOWNLOAD_DIR=$(CURDIR)/build/fa3-schema

.PHONY: run test deps build bench fuzz clean schema-checksum

# The examples hold a correct invoice and one with a schema error, so the run
# itself ends with exit code 1; only a code above 2 means something went wrong.
run: build
	./$(RELEASE_DIR)/valmoro validate examples/ || [ $$? -le 2 ]

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVALMORO_SANITIZE=ON $(SCHEMA_DOWNLOAD) $(CMAKE_ARGS)
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The program only: the test programs are built by test, in their own tree.
build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(SCHEMA_DOWNLOAD) $(CMAKE_ARGS)
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target valmoro

# valmoro against xmllint on a generated corpus: medians, ratios, peak memory,
# one line per figure. BENCH_ARGS=--check compares the corpus reports instead.
bench: build
	bench/run.sh --binary $(RELEASE_DIR)/valmoro $(BENCH_ARGS)

# Every libFuzzer target for FUZZ_SECONDS each (default 60), built with clang
# and the libFuzzer runtime, which deps then installs too. Not part of test.
FUZZ_SECONDS ?= 60
fuzz: PACKAGES += clang libclang-rt-14-dev
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) CMAKE_ARGS="$(CMAKE_ARGS)" fuzz/run.sh

# The four files are the Ministry's: schemat.xsd from
# http://crd.gov.pl/wzor/2025/06/25/13775/ and the three others from the
# DefinicjeTypy folder of http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/
# (cmake/Fa3Schema.cmake fetches them from there).
schema-checksum:
	@if [ -z "$(SCHEMA_DIR)" ]; then echo "usage: make schema-checksum SCHEMA_DIR=<folder>" >&2; exit 2; fi
	tools/schema-checksum.sh "$(SCHEMA_DIR)"

# Installs the Debian packages that are missing; without root it prints the
# apt-get line to run and stops.
deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    export DEBIAN_FRONTEND=noninteractive; \
	    apt-get update -q && apt-get install -y -q --no-install-recommends $$missing || exit 1; \
	  else \
	    echo "Missing packages. Run as root:"; \
	    echo "  apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

clean:
	rm -rf build
