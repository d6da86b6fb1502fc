# The call graph half of tools/checkstaticinit.cmake. Reads two files: the
# hex dump of a program's .init_array (objdump -s -j .init_array) and its
# disassembly (objdump -d -C --no-show-raw-insn). The functions the program
# runs before main are those the array lists, and every _GLOBAL__sub_I_
# (also when a build keeps them in .ctors) with what it calls to make the
# unit's objects. Each call or tail jump from one
# of them is followed, up to DEPTH calls deep in all, to an installer:
#   zoxDelegate::Link / CheckRegistration   a subscription to an event
#   ...::Set...Hook(s) / Set...Imports      a hook or import table filled
#   mcpp_set... / mcpp_use...               the preprocessor's file hooks
# Prints one line per call site of a start-up function that leads to one:
# "<call site address>\t<function> -> ... -> <installer>".
#
# awk -v DEPTH=5 -f checkstaticinit.awk <init_array dump> <disassembly>

function Hex(text) {
	sub(/^0x/, "", text)
	sub(/^0+/, "", text)
	return text == "" ? "0" : tolower(text)
}

function IsInstaller(name) {
	return name ~ /^zoxDelegate::(Link|CheckRegistration)\(/ ||
		name ~ /(^|::)Set[A-Za-z0-9]*(Hook|Hooks|Imports)\(/ ||
		name ~ /^mcpp_(set|use)[a-z_]*(\(|$)/
}

BEGIN {
	if (DEPTH == "") {
		DEPTH = 5
	}
}

# The dump: " 3de8 30110000 00000000 40100000 00000000  0.......@......."
# holds little-endian 8-byte pointers, four words a line.
FNR == NR {
	if ($0 !~ /^ [0-9a-f]+ [0-9a-f]+/) {
		next
	}
	words = ""
	for (i = 2; i <= 5; ++i) {
		if ($i !~ /^[0-9a-f]+$/ || length($i) != 8) {
			break
		}
		words = words $i
	}
	for (at = 1; at + 15 <= length(words); at += 16) {
		pointer = ""
		for (byte = 7; byte >= 0; --byte) {
			pointer = pointer substr(words, at + 2 * byte, 2)
		}
		startup[Hex(pointer)] = 1
		started = 1
	}
	next
}

# "0000000000001040 <_GLOBAL__sub_I_unity_0_cxx.cxx>:"
/^[0-9a-f]+ <.*>:$/ {
	current = Hex($1)
	name = substr($0, index($0, "<") + 1)
	name = substr(name, 1, length(name) - 2)
	names[current] = name
	if (name ~ /^_GLOBAL__sub_I_/) {
		startup[current] = 1
		started = 1
	}
	# Unoptimised, each unit's _GLOBAL__sub_I_ calls this one, which makes
	# the objects: its call sites are the objects' own.
	if (name ~ /^__static_initialization_and_destruction_0/) {
		startup[current] = 1
	}
	if (IsInstaller(name)) {
		distance[current] = 0
		frontier[current] = 1
	}
	next
}

# "    1053:	call   1190 <zoxDelegate::Link(...)>", or a tail jump to
# another function's start (a jump inside one names it with "+0x").
/^ *[0-9a-f]+:\t(call|jmp) +[0-9a-f]+ <.*>$/ {
	split($0, parts, "\t")
	site = parts[1]
	sub(/^ */, "", site)
	sub(/:$/, "", site)
	split(parts[2], operands, " +")
	target = Hex(operands[2])
	label = parts[2]
	label = substr(label, index(label, "<") + 1)
	if (label ~ /\+0x[0-9a-f]+>$/ || target == current) {
		next
	}
	if (current in startup) {
		sites[current] = sites[current] " " Hex(site) ":" target
	}
	if (!((current, target) in seen)) {
		seen[current, target] = 1
		callers[target] = callers[target] " " current
	}
	next
}

END {
	# How many calls each function is from an installer, breadth first from
	# the installers back along the callers.
	for (step = 1; step < DEPTH; ++step) {
		delete next_frontier
		for (callee in frontier) {
			count = split(callers[callee], list, " ")
			for (i = 1; i <= count; ++i) {
				caller = list[i]
				if (!(caller in distance)) {
					distance[caller] = step
					toward[caller] = callee
					next_frontier[caller] = 1
				}
			}
		}
		delete frontier
		for (caller in next_frontier) {
			frontier[caller] = 1
		}
	}
	found = 0
	for (function_start in startup) {
		count = split(sites[function_start], list, " ")
		for (i = 1; i <= count; ++i) {
			split(list[i], pair, ":")
			target = pair[2]
			if (target in startup) {
				continue
			}
			if (!(target in distance) || distance[target] > DEPTH - 1) {
				continue
			}
			chain = names[function_start]
			for (step = target; ; step = toward[step]) {
				chain = chain " -> " names[step]
				if (distance[step] == 0) {
					break
				}
			}
			print pair[1] "\t" chain
			++found
		}
	}
	if (!started) {
		print "no function runs before main: the disassembly read is not a program's" > "/dev/stderr"
		exit 2
	}
}
