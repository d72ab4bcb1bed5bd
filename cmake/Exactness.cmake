# The signal chain is specified to the last bit: single precision, evaluated in the
# written order. Contraction into fused multiply-adds or any fast-math reassociation
# would change results, so both are ruled out for every target and build type.
add_compile_options(
    $<$<OR:$<CXX_COMPILER_ID:GNU>,$<CXX_COMPILER_ID:Clang>>:-ffp-contract=off>
    $<$<OR:$<CXX_COMPILER_ID:GNU>,$<CXX_COMPILER_ID:Clang>>:-fno-fast-math>
    $<$<CXX_COMPILER_ID:MSVC>:/fp:precise>)

# x87 arithmetic would keep intermediates in extended precision.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "i.86|x86")
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-msse2> $<$<CXX_COMPILER_ID:GNU>:-mfpmath=sse>)
endif()

string(REGEX MATCH "-ffast-math|-Ofast" _vornelle_fast "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE} ${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
if(_vornelle_fast)
    message(FATAL_ERROR "Fast-math flags (${_vornelle_fast}) are not allowed: they change the plug-in's output.")
endif()
