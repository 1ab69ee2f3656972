#!/usr/bin/env python3
"""Writes an assembly file that stands in for a shared library until its first
use: one small stub per exported function, each jumping through a slot that
first points at a resolver. The first call of any stub loads the library
(dlopen) and fills the slot from dlsym; later calls jump straight through.
The program then does not load the library, nor everything it depends on, at
start-up.

usage: lazy_library.py <library file> <prefix> <output.S>
"""
import re
import subprocess
import sys


def soname(path):
    out = subprocess.run(["readelf", "-d", path], check=True, capture_output=True, text=True).stdout
    m = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", out)
    if not m:
        sys.exit(f"{path}: no SONAME")
    return m.group(1)


def functions(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) != 3 or parts[1] not in ("T", "W", "i"):
            continue
        name = parts[2].split("@")[0]
        if name.startswith("_init") or name.startswith("_fini"):
            continue
        # A weak C++ symbol is an inline or template function the library
        # happens to carry (std::function's destructor...): the program has
        # its own copy, and a stand-in for it would load the library the
        # first time any code of the program uses that function.
        if parts[1] == "W" and name.startswith("_Z"):
            continue
        names.add(name)
    return sorted(names)


def main():
    path, prefix, output = sys.argv[1:4]
    so = soname(path)
    names = functions(path)
    lines = [
        f"# Lazy stand-in for {so}: {len(names)} functions. Generated.",
        "\t.section .note.GNU-stack,\"\",@progbits",
        "\t.section .rodata",
        f"{prefix}_soname:",
        f"\t.asciz \"{so}\"",
    ]
    for i, n in enumerate(names):
        lines.append(f"{prefix}_name_{i}:\n\t.asciz \"{n}\"")
    lines.append("\t.section .data.rel.ro,\"aw\"")  # pointers: relocated at load
    lines.append("\t.p2align 3")
    lines.append(f"{prefix}_names:")
    for i in range(len(names)):
        lines.append(f"\t.quad {prefix}_name_{i}")
    lines += ["\t.data", "\t.p2align 3", f"{prefix}_slots:"]
    for i in range(len(names)):
        lines.append(f"\t.quad {prefix}_first_{i}")
    lines += ["\t.text"]
    for i, n in enumerate(names):
        lines += [
            f"\t.globl {n}",
            f"\t.type {n}, @function",
            f"{n}:",
            "\t.cfi_startproc",
            f"\tjmp *{prefix}_slots+{8 * i}(%rip)",
            "\t.cfi_endproc",
            f"\t.size {n}, .-{n}",
            f"{prefix}_first_{i}:",
            f"\tmovl ${i}, %r11d",
            f"\tjmp {prefix}_resolve",
        ]
    # The resolver keeps every argument register (and %al of a variadic
    # call), asks kestrune_lazy_bind for the function and jumps to it.
    lines += [
        f"\t.type {prefix}_resolve, @function",
        f"{prefix}_resolve:",
        "\t.cfi_startproc",
        "\tpushq %rbp",
        "\t.cfi_def_cfa_offset 16",
        "\t.cfi_offset %rbp, -16",
        "\tmovq %rsp, %rbp",
        "\t.cfi_def_cfa_register %rbp",
        "\tsubq $192, %rsp",
        "\tmovq %rdi, 0(%rsp)",
        "\tmovq %rsi, 8(%rsp)",
        "\tmovq %rdx, 16(%rsp)",
        "\tmovq %rcx, 24(%rsp)",
        "\tmovq %r8, 32(%rsp)",
        "\tmovq %r9, 40(%rsp)",
        "\tmovq %rax, 48(%rsp)",
    ]
    for k in range(8):
        lines.append(f"\tmovdqu %xmm{k}, {64 + 16 * k}(%rsp)")
    lines += [
        f"\tleaq {prefix}_soname(%rip), %rdi",
        f"\tleaq {prefix}_names(%rip), %rsi",
        f"\tleaq {prefix}_slots(%rip), %rdx",
        "\tmovl %r11d, %ecx",
        "\tcall kestrune_lazy_bind@PLT",
        "\tmovq %rax, %r11",
    ]
    for k in range(8):
        lines.append(f"\tmovdqu {64 + 16 * k}(%rsp), %xmm{k}")
    lines += [
        "\tmovq 0(%rsp), %rdi",
        "\tmovq 8(%rsp), %rsi",
        "\tmovq 16(%rsp), %rdx",
        "\tmovq 24(%rsp), %rcx",
        "\tmovq 32(%rsp), %r8",
        "\tmovq 40(%rsp), %r9",
        "\tmovq 48(%rsp), %rax",
        "\tleave",
        "\t.cfi_def_cfa %rsp, 8",
        "\tjmp *%r11",
        "\t.cfi_endproc",
        f"\t.size {prefix}_resolve, .-{prefix}_resolve",
    ]
    with open(output, "w") as f:
        f.write("\n".join(lines) + "\n")


main()
