# shellcheck shell=bash
# Says which CPU a benchmark runs on and whether SHA-256 may use its SHA
# extensions. BENCH_NO_SHA_EXTENSIONS=1 hides them from OpenSSL, whose
# SHA-256 the launcher uses, for everything the benchmark starts: the
# launcher's own hash then runs as on a CPU without them, so that both kinds
# of CPU can be measured on one machine. Source it, then call describe_cpu.
if [ -n "${BENCH_NO_SHA_EXTENSIONS:-}" ]; then
  # CPUID leaf 7 EBX bit 29 (SHA), in OpenSSL's second capability word.
  export OPENSSL_ia32cap=":~0x20000000"
fi

describe_cpu() {
  local model sha=no
  model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
  grep -qw sha_ni /proc/cpuinfo && sha=yes
  [ "$sha" = yes ] && [ -n "${BENCH_NO_SHA_EXTENSIONS:-}" ] && sha="yes, hidden from OpenSSL (BENCH_NO_SHA_EXTENSIONS)"
  echo "cpu: $model, $(nproc) cores; SHA extensions: $sha"
}
