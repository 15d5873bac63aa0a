// The communities that publish the tool: the help text names them, and so does the exe's version information.
#pragma once

#define KESTROV_PUBLISHERS \
  "飞鸢模拟论坛、云岭仿真爱好者协会、星河汉化论坛及飞鸢交流1群（583920174）、飞鸢交流2群（620481937）"
