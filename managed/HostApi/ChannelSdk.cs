// The channel SDK bridge for the script module: the single myChannelSDK component with login,
// logout, the exit handling and the three role reports, and the role record that the module
// fills for the reports. The outcomes reach the module through GameStart's SDKLogin,
// SwitchAccount, LoginOut, SDKLoginFailed and QuitGame; a login's results are in Network's _sdk_
// fields by then.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    // Handed to the channel unchanged; a field left null is sent as "".
    public sealed class ChannelRoleData {
        public string serverName;
        public string serverID;
        public string gameRoleName;
        public string gameRoleID;
        public string gameRoleBalance;
        public string vipLevel;
        public string gameRoleLevel;
        public string partyName;
        public string roleCreateTime;
        public string fightPower;
        public string profession;
        public string gameRoleGender;
        public string gameRolePower;
        public string partyId;
        public string professionId;
        public string partyRoleId;
        public string partyRoleName;
        public string friendlist;

        internal string[] Fields() {
            return new string[] {
                serverName, serverID, gameRoleName, gameRoleID, gameRoleBalance, vipLevel,
                gameRoleLevel, partyName, roleCreateTime, fightPower, profession, gameRoleGender,
                gameRolePower, partyId, professionId, partyRoleId, partyRoleName, friendlist };
        }
    }

    public sealed class myChannelSDK : Component {
        public static myChannelSDK instance { get { return (myChannelSDK)Instance(); } }

        public void onLogin() { Call(handle, 0); }
        public void onLogout() { Call(handle, 1); }
        public void onExit() { Call(handle, 2); }
        public void OnCreatRole(ChannelRoleData createRoleData) { Report(handle, 0, FieldsOf(createRoleData)); }
        public void OnEnterGame(ChannelRoleData roleData) { Report(handle, 1, FieldsOf(roleData)); }
        public void OnUpdateRoleInfo(ChannelRoleData roleData) { Report(handle, 2, FieldsOf(roleData)); }

        static string[] FieldsOf(ChannelRoleData role) {
            if (role == null) throw new System.ArgumentNullException("roleData");
            return role.Fields();
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Instance();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Call(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Report(long h, int which, string[] fields);
    }
}
