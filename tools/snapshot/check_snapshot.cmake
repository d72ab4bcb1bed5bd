# Runs vornelle-snapshot and checks the outcome.
#   cmake -DTOOL=... -DOUTPUT=file.png -DSCALE=1|2 -P check_snapshot.cmake
#       the PNG's signature and IHDR size must be 900 x 560 times the scale;
#   cmake -DTOOL=... -DOUTPUT=file.png "-DARGS=..." "-DEXPECT_ERROR=regex" -P check_snapshot.cmake
#       the tool must fail, say why on stderr, and leave no file behind.
file(REMOVE "${OUTPUT}")

if(DEFINED EXPECT_ERROR)
    separate_arguments(extra UNIX_COMMAND "${ARGS}")
    execute_process(COMMAND "${TOOL}" "${OUTPUT}" ${extra}
                    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
    if(result EQUAL 0)
        message(FATAL_ERROR "vornelle-snapshot succeeded with '${ARGS}'")
    endif()
    if(NOT errors MATCHES "${EXPECT_ERROR}")
        message(FATAL_ERROR "stderr '${errors}' does not match '${EXPECT_ERROR}'")
    endif()
    if(EXISTS "${OUTPUT}")
        message(FATAL_ERROR "a failed run left ${OUTPUT} behind")
    endif()
    return()
endif()

execute_process(COMMAND "${TOOL}" "${OUTPUT}" --scale ${SCALE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "vornelle-snapshot exited with ${result}")
endif()

# Bytes 0-7 are the PNG signature; 16-19 and 20-23 the big-endian width and height.
file(READ "${OUTPUT}" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${OUTPUT} is not a PNG (starts ${signature})")
endif()
file(READ "${OUTPUT}" widthHex OFFSET 16 LIMIT 4 HEX)
file(READ "${OUTPUT}" heightHex OFFSET 20 LIMIT 4 HEX)
math(EXPR width "0x${widthHex}")
math(EXPR height "0x${heightHex}")
math(EXPR expectedWidth "900 * ${SCALE}")
math(EXPR expectedHeight "560 * ${SCALE}")
if(NOT width EQUAL expectedWidth OR NOT height EQUAL expectedHeight)
    message(FATAL_ERROR "${OUTPUT} is ${width} x ${height}, expected ${expectedWidth} x ${expectedHeight}")
endif()
message(STATUS "${OUTPUT}: ${width} x ${height}")
